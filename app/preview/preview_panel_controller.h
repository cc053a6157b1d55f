#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/sky_light_loader.h"
#include "app/model/window_info.h"
#include "app/preview/views/preview_panel_view.h"
#include "app/preview/window_action.h"
#include "app/qt/animation.h"
#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/workspace.h"
#include "runtime/spawn.h"
#include "runtime/subscription.h"

namespace vitrail {
class Vitrail;
class WindowEvent;
}  // namespace vitrail

namespace lumora::app {

class AppSettings;
class LargePreviewView;
class OwnWindow;
class OwnWindowFactory;

// Owns the floating preview panel: shows it next to a Dock icon or a Stage Manager group with one
// card per window, keeps the cards' order stable while the list changes underneath, refreshes it
// from the engine's window events (debounced, and only when the list's signature changed), fades
// it in and out, and turns a card click into the window's activation. A card's buttons and
// trackpad swipes over a card act on its window (close, minimize, restore, zoom); resting on a
// card shows the window's image over the window's own frame (the large preview).
//
// Main thread only. Made with create(): tasks, the event subscription and the views' callbacks
// hold it weakly and do nothing once it is gone.
class PreviewPanelController : public std::enable_shared_from_this<PreviewPanelController> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  struct Environment {
    OwnWindowFactory& windows;
    vitrail::Vitrail& engine;
    AppSettings& settings;
    // Where the cards' images come from.
    ThumbnailSource thumbnails;
    // Loads the windows of an application again for a refresh.
    std::function<runtime::Task<std::vector<WindowInfo>>(platform::RunningApplicationPtr)> loadWindows;
    // Brings a chosen window to the front.
    std::function<void(const WindowInfo&, platform::RunningApplicationPtr)> activateWindow;
    // Gives the front back to the application that had it after a window was restored.
    SkyLightLoader skyLight = SkyLightLoader::shared();
  };

  static constexpr runtime::Duration kEventRefreshDelay = std::chrono::milliseconds(200);
  static constexpr runtime::Duration kBackupRefreshDelay = std::chrono::milliseconds(1500);
  static constexpr runtime::Duration kFadeInDuration = std::chrono::milliseconds(150);
  static constexpr runtime::Duration kFadeOutDuration = std::chrono::milliseconds(100);
  static constexpr runtime::Duration kLargeFadeInDuration = std::chrono::milliseconds(180);
  static constexpr runtime::Duration kLargeFadeOutDuration = std::chrono::milliseconds(100);
  static constexpr double kLargePreviewCornerRadius = 10;
  // A gesture's vertical deltas must sum to more than this, either way, to count as a swipe.
  static constexpr double swipeThreshold = 30.0;
  // A minimized window is restored first; closing or zooming it waits until it is back.
  static constexpr runtime::Duration kRestoreSettleDelay = std::chrono::milliseconds(250);
  // The restoring application may take the front; it goes back to the one that had it after this.
  static constexpr runtime::Duration kFrontBackDelay = std::chrono::milliseconds(120);
  // Within this many points in each of x, y, width and height a window fills the visible frame.
  static constexpr double kZoomTolerance = 4;

  static std::shared_ptr<PreviewPanelController> create(Environment environment);
  PreviewPanelController(Passkey, Environment environment);
  ~PreviewPanelController();
  PreviewPanelController(const PreviewPanelController&) = delete;
  PreviewPanelController& operator=(const PreviewPanelController&) = delete;

  // Called synchronously after the user picked a card.
  std::function<void()> onWindowSelected;

  // Shows the windows (non-empty, display order) of `app`, next to `anchor` (top-left global
  // coordinates) or, without one, next to the application's Dock icon. Nothing happens when the
  // visible panel already shows the same application at the same anchor.
  void showPreview(platform::RunningApplicationPtr app, std::vector<WindowInfo> windows,
                   std::optional<platform::Rect> anchor);
  void hidePanel();
  // Whether a top-left global point lies over the visible panel.
  bool containsPoint(platform::Point topLeft) const;

  enum class RefreshKind { eventDriven, backup };
  void scheduleRefresh(platform::RunningApplicationPtr app, RefreshKind kind);

  // --- State, for snapshots and tests ---
  const platform::RunningApplicationPtr& currentApp() const { return currentApp_; }
  const std::optional<platform::Rect>& currentAnchor() const { return currentAnchor_; }
  // Null until the first showPreview.
  OwnWindow* panel() const { return panel_.get(); }
  // The content the panel shows now; null before the first showPreview and once the panel is hidden.
  PreviewPanelView* panelView() const;
  bool isPanelVisible() const;
  bool isFadingOut() const { return isFadingOut_; }
  const std::vector<std::uint32_t>& stableWindowOrder() const { return stableWindowOrder_; }
  const std::string& lastAppliedSignature() const { return lastAppliedSignature_; }
  const std::optional<WindowInfo>& hoveredCardWindow() const { return hoveredCardWindow_; }
  bool hasScrollMonitor() const { return scrollMonitor_ != nullptr; }
  double accumulatedSwipeDeltaY() const { return accumulatedSwipeDeltaY_; }
  const std::map<std::uint32_t, platform::Rect>& preZoomFrames() const { return preZoomFrames_; }
  // Null until the first large preview.
  OwnWindow* largePanel() const { return largePanel_.get(); }
  LargePreviewView* largePreviewView() const;
  const std::optional<WindowInfo>& largePreviewWindow() const { return largePreviewWindow_; }

 private:
  void createPanel();
  void orderOutPanel();
  platform::Size setContent(const platform::RunningApplicationPtr& app, const std::vector<WindowInfo>& windows);
  void positionPanel();
  void followHoveredCard();
  // The hovered application's Dock icon the panel stands beside (see chooseDockIcon).
  std::optional<platform::Rect> dockIconFrame() const;
  void subscribeToEvents(platform::Pid pid);
  void handleWindowEvent(const vitrail::WindowEvent& event, platform::Pid expectedPID);
  void applyRefresh(const std::vector<WindowInfo>& windows, const platform::RunningApplicationPtr& app);
  void selectWindow(const WindowInfo& window, const platform::RunningApplicationPtr& app);
  // Fades `window`'s alpha from where it stands now; a new fade replaces a running one.
  static void fade(Animation& animation, OwnWindow& window, double to, TimingCurve curve,
                   std::function<void()> completion);

  static runtime::Task<void> refreshTask(std::weak_ptr<PreviewPanelController> weak, platform::RunningApplicationPtr app,
                                         RefreshKind kind);

  // --- Card actions and swipes (card_actions.cpp) ---
  void installScrollMonitor();
  void removeScrollMonitor();
  void handleScrollEvent(const platform::Event& event);
  void performAction(WindowAction action, const WindowInfo& window, const platform::RunningApplicationPtr& app);
  void carryOut(WindowAction action, const WindowInfo& window);
  void toggleZoom(const WindowInfo& window);
  void restoreKeepingFocus(const platform::Element& element, platform::Pid pid);

  // --- The large preview (large_preview.cpp) ---
  void handleCardHover(bool isHovering, const WindowInfo& window);
  void showLargePreview(const WindowInfo& window, const platform::Image& image);
  void hideLargePreview();
  void createLargePanel();
  static runtime::Task<void> largePreviewTask(std::weak_ptr<PreviewPanelController> weak, WindowInfo window,
                                              ThumbnailSource thumbnails, runtime::Duration delay);

  Environment env_;
  // The cards' scaled images, kept across the panel's shows and rebuilds.
  std::shared_ptr<ScaledThumbnails> scaledThumbnails_ = std::make_shared<ScaledThumbnails>();
  std::unique_ptr<OwnWindow> panel_;
  platform::RunningApplicationPtr currentApp_;
  std::optional<platform::Rect> currentAnchor_;
  // The Dock icon the panel was last placed beside.
  std::optional<platform::Rect> lastDockIcon_;
  std::optional<WindowInfo> hoveredCardWindow_;
  bool isFadingOut_ = false;
  runtime::TaskHandle<void> refreshTask_;
  runtime::Subscription eventsCancellable_;
  std::string lastAppliedSignature_;
  std::vector<std::uint32_t> stableWindowOrder_;
  Animation fade_;

  std::shared_ptr<platform::EventMonitorToken> scrollMonitor_;
  double accumulatedSwipeDeltaY_ = 0;
  std::map<std::uint32_t, platform::Rect> preZoomFrames_;

  std::unique_ptr<OwnWindow> largePanel_;
  runtime::TaskHandle<void> largePreviewTask_;
  std::optional<WindowInfo> largePreviewWindow_;
  Animation largeFade_;
};

}  // namespace lumora::app
