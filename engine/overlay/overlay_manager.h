#pragma once

#include <memory>
#include <optional>

#include "engine/overlay/overlay_anchor.h"
#include "platform/own_application.h"
#include "platform/screens.h"
#include "runtime/subject.h"
#include "runtime/subscription.h"

namespace vitrail {

class ScreenLockObserver;
class SkyLightSpaceOperator;

// Shows one piece of client content in a clear, borderless window above everything, the lock
// screen included: the window sits at the highest ordinary level, may show before login, and is
// moved into the private Space at level 400. Visibility can follow the lock state: only on the
// lock screen, or only while unlocked; an overlay waiting for its lock state is enabled but not
// showing. The user may drag the window; it comes back where it was left until a new `show`
// places it by its anchor again.
//
// Main thread only: the lock-state events are received on the main executor.
class OverlayManager {
 public:
  // The window's level: above every other window, pop-up menus and the screen saver included.
  static constexpr int kWindowLevel = 2147483645;

  // What changed; sent on every assignment, also of an equal value.
  enum class Field { isEnabled, isShowing, pinnedContent, pinnedScreen, pinnedAnchor, visibility };

  // Made on first use with the shared screen lock observer and Space operator.
  static OverlayManager& shared();

  OverlayManager(ScreenLockObserver& lockObserver, SkyLightSpaceOperator& spaceOperator);
  ~OverlayManager();
  OverlayManager(const OverlayManager&) = delete;
  OverlayManager& operator=(const OverlayManager&) = delete;

  // Pins `content` (none of the screen: the main screen) and shows it when its visibility allows.
  void show(std::shared_ptr<lumora::platform::WindowContent> content, OverlayAnchor anchor,
            OverlayVisibility visibility, std::optional<lumora::platform::Screen> screen = std::nullopt);
  void hide();

  bool isEnabled() const { return isEnabled_; }
  bool isShowing() const { return isShowing_; }
  lumora::runtime::Subject<Field>& changes() { return changes_; }

  const lumora::platform::TopmostWindow* overlayWindow() const { return overlayWindow_.get(); }
  const std::optional<lumora::platform::Rect>& lastWindowFrame() const { return lastWindowFrame_; }
  const OverlayAnchor& pinnedAnchor() const { return pinnedAnchor_; }
  OverlayVisibility visibility() const { return visibility_; }

 private:
  template <class T>
  void assign(T& member, T value, Field field);
  void update();
  void clear();
  void hideWindow();
  void showWindow();
  std::optional<lumora::platform::Screen> targetScreen() const;

  ScreenLockObserver& lockObserver_;
  SkyLightSpaceOperator& spaceOperator_;
  lumora::runtime::Subject<Field> changes_;

  bool isEnabled_ = false;
  bool isShowing_ = false;
  std::unique_ptr<lumora::platform::TopmostWindow> overlayWindow_;
  std::shared_ptr<lumora::platform::WindowContent> pinnedContent_;
  std::optional<lumora::platform::Screen> pinnedScreen_;
  OverlayAnchor pinnedAnchor_;
  OverlayVisibility visibility_ = OverlayVisibility::always;
  // Where the window was when last hidden: the user may have dragged it.
  std::optional<lumora::platform::Rect> lastWindowFrame_;
  lumora::runtime::Subscription cancellable_;
};

}  // namespace vitrail
