#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/own_application.h"

namespace lumora::platform::sim {

class World;
struct TopmostWindowState;
class TopmostWindowRegistry;

// Window levels of the application's own windows, as the platform orders them.
inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kFloatingWindowLevel = 3;
inline constexpr int kStatusWindowLevel = 25;
inline constexpr int kPopUpMenuWindowLevel = 101;

// The status item's place: in the primary display's menu bar, square, `kStatusItemRightInset`
// from the display's right edge (the clock and the system's items sit to its right).
inline constexpr double kStatusItemRightInset = 150;

// One of the application's own windows as the simulated desktop keeps it.
struct OwnWindowState {
  std::uint64_t id = 0;
  std::string title;
  Rect frame;  // top-left global coordinates
  int level = kNormalWindowLevel;
  bool visible = false;
  bool key = false;
  double alpha = 1.0;  // 0 transparent … 1 opaque; the window takes input whatever its alpha
  bool hasShadow = true;
  bool ignoresMouseEvents = false;  // input at its place goes to whatever lies beneath it
};

// What the status item shows, and the menu it has open.
struct StatusItemState {
  std::string symbolName;
  std::string accessibilityDescription;
  Rect frame;  // top-left global coordinates
  std::optional<Menu> openMenu;
};

// This application on the simulated desktop: its policy and activation, its status item, and its
// own windows (panels, the onboarding and settings windows) and the desktop's appearance. The
// windows are kept in the world's terms — a frame, a level, front-to-back order, alpha — so that
// input over them goes to the application (its local monitors, then the window's input handler)
// and never to the Dock or the global monitors. The application is a process of the world, as
// the workspace activates it: activating it deactivates the application that was active, with the
// workspace's notifications, and another application's activation deactivates it. Thread-safe;
// handlers and actions run on the main executor without a lock held.
class SimOwnApplication final : public OwnApplication {
 public:
  using WindowId = std::uint64_t;
  // Receives an event over the window, its location in the window's own top-left coordinates.
  using InputHandler = std::function<void(const Event& event, Point inWindow)>;
  // Told when the pointer, last over the window, is no longer: it moved elsewhere (another window,
  // the status item, the rest of the desktop) or the window went from screen.
  using PointerExitHandler = std::function<void()>;

  explicit SimOwnApplication(std::shared_ptr<World> world);
  ~SimOwnApplication() override;
  SimOwnApplication(const SimOwnApplication&) = delete;
  SimOwnApplication& operator=(const SimOwnApplication&) = delete;

  // --- OwnApplication ---
  // The application runs as a process of its own, outside the simulated workspace's list; a
  // scenario cannot give its pid to another application.
  static constexpr Pid kProcessIdentifier = 300;
  static constexpr const char* kLocalizedName = "Lumora 2";
  static constexpr const char* kBundleIdentifier = "software.brightwell.lumora2";
  Pid processIdentifier() override { return kProcessIdentifier; }
  void setActivationPolicy(ActivationPolicy policy) override;
  ActivationPolicy activationPolicy() override;
  bool isActive() override;
  void activateIgnoringOtherApps() override;
  std::shared_ptr<StatusItem> addStatusItem() override;
  void removeStatusItem(const std::shared_ptr<StatusItem>& item) override;
  Appearance effectiveAppearance() override;
  std::unique_ptr<TopmostWindow> makeTopmostWindow(const Rect& contentRect, std::uint64_t styleMask,
                                                   BackingStore backing, bool defer) override;

  // The topmost windows made and not yet dropped (sim_topmost_window.h), by id; their frames and
  // visibility are those of their own-window states.
  std::vector<TopmostWindowState> topmostWindows() const;
  std::optional<TopmostWindowState> topmostWindow(WindowId id) const;

  // Light until set: the user switching the desktop's appearance.
  void setEffectiveAppearance(Appearance appearance);

  // --- The status item ---
  std::optional<StatusItemState> statusItem() const;
  // Clicks the status item's button, as a click on it in the menu bar does. False without an item.
  bool clickStatusItem();
  // Chooses the open menu's item with this title: the menu closes, then the item's action runs.
  // An error text when no menu is open or it has no such enabled item.
  std::optional<std::string> chooseMenuItem(const std::string& title);
  // The same by the item's index in the menu's items.
  std::optional<std::string> chooseMenuItem(std::size_t index);
  void closeMenu();
  // Told when a menu opens (the menu) and when it closes (null), so that the application can show
  // it; called without a lock held.
  using MenuPresenter = std::function<void(const Menu* menu)>;
  void setMenuPresenter(MenuPresenter presenter);

  // --- Own windows ---
  WindowId addWindow(std::string title, InputHandler input, PointerExitHandler pointerExited = nullptr);
  void removeWindow(WindowId id);
  void setWindowTitle(WindowId id, std::string title);
  void setWindowFrame(WindowId id, const Rect& topLeft);
  void setWindowLevel(WindowId id, int level);
  void setWindowVisible(WindowId id, bool visible);
  void setWindowAlpha(WindowId id, double alpha);
  void setWindowHasShadow(WindowId id, bool hasShadow);
  void setWindowIgnoresMouseEvents(WindowId id, bool ignores);
  // Brings the window to the front of its level; `makeKey` also makes it the key window.
  void orderFront(WindowId id, bool makeKey);
  // Visible windows, front to back (higher levels first).
  std::vector<OwnWindowState> windows() const;
  std::optional<OwnWindowState> window(WindowId id) const;

  // --- Input routing (wired by the desktop) ---
  // Frames that take the application's own input, bottom-left global coordinates; windows that
  // ignore mouse events are left out.
  std::vector<Rect> inputFramesBottomLeft() const;
  // An event that went to the application (bottom-left global location).
  void deliver(const Event& event);
  // An event that went elsewhere: the pointer is over none of the application's windows.
  void pointerElsewhere();

 private:
  // Input arrives for every pointer event: these answer without copying the open menu.
  Rect statusItemFrame() const;
  bool hasStatusItem() const;
  // Makes `window` (none: no window) the one under the pointer; tells the one it replaces.
  void setPointerWindow(std::optional<WindowId> window);

  struct State;
  class Item;
  std::shared_ptr<State> state_;
  std::shared_ptr<World> world_;
  std::shared_ptr<TopmostWindowRegistry> topmostWindows_;
};

}  // namespace lumora::platform::sim
