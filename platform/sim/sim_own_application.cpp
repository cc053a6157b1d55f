/*
 * Simulates the application's own process: a status item with its pop-up menu, its own windows,
 * how pointer events reach them, and the activation facts kept in the world. Item, menu and window
 * state sits in a mutex-guarded State that the status item reaches through a weak pointer; display
 * size, policy and activation are read and edited through the World. Most methods collect what
 * must be called while they hold the lock, then release it before running presenters, item
 * actions, input or pointer-exit handlers, so those callbacks can call back into this object.
 * `deliver` routes an event to a captured window, the status item or the frontmost visible window
 * under it, then updates the pointer window.
 */
#include "platform/sim/sim_own_application.h"

#include <algorithm>
#include <stdexcept>

#include "platform/sim/sim_topmost_window.h"
#include "platform/sim/transaction.h"
#include "platform/sim/world.h"

namespace lumora::platform::sim {

struct SimOwnApplication::State {
  struct Window {
    OwnWindowState state;
    InputHandler input;
    PointerExitHandler pointerExited;
    // `addWindow` and `orderFront` take `nextOrder`, so the window ordered most recently sorts
    // first among windows of equal level.
    std::uint64_t order = 0;  // larger: nearer the front within its level
  };

  // Mutable so the const readers can lock it.
  mutable std::mutex mutex;
  std::shared_ptr<Item> item;
  std::function<void()> itemAction;
  std::optional<Menu> openMenu;
  MenuPresenter menuPresenter;
  std::vector<Window> windows;
  std::optional<WindowId> pointerWindow;  // the window the last event under the pointer went to
  std::optional<WindowId> capture;  // the window pressed with the left button, until its release
  Appearance appearance = Appearance::light;
  // Both counters only grow, so a removed window's id is never handed out again.
  WindowId nextId = 1;
  std::uint64_t nextOrder = 1;

  // Forgets the window under the pointer if it is `id`; answers whom to tell. Called under the lock.
  PointerExitHandler leavePointerWindow(WindowId id) {
    if (pointerWindow != id) return nullptr;
    pointerWindow.reset();
    const Window* w = find(id);
    return w != nullptr ? w->pointerExited : nullptr;
  }

  // Closes the open menu; answers the presenter to tell, if a menu was open. Called under the lock.
  MenuPresenter dismissMenu() {
    if (!openMenu) return nullptr;
    openMenu.reset();
    return menuPresenter;
  }

  Window* find(WindowId id) {
    const auto it = std::find_if(windows.begin(), windows.end(), [id](const Window& w) { return w.state.id == id; });
    return it == windows.end() ? nullptr : &*it;
  }
  // Throws with the id, for example "the application has no window 7", so the setters fail on an
  // unknown id while `window()` answers none.
  Window& require(WindowId id) {
    if (Window* w = find(id)) return *w;
    throw std::invalid_argument("the application has no window " + std::to_string(id));
  }
  // Visible windows front to back.
  std::vector<const Window*> visibleFrontToBack() const {
    std::vector<const Window*> result;
    for (const auto& w : windows) {
      if (w.state.visible) result.push_back(&w);
    }
    // Higher level first, then larger order: a level 3 window with order 2 precedes a level 0
    // window with order 9. The pointers are good only while the lock is held and `windows` is
    // unchanged.
    std::sort(result.begin(), result.end(), [](const Window* a, const Window* b) {
      return a->state.level != b->state.level ? a->state.level > b->state.level : a->order > b->order;
    });
    return result;
  }
};

// The status item handed to the application. It stays valid after removal but does nothing.
class SimOwnApplication::Item final : public StatusItem {
 public:
  // Held weakly so a handle the application keeps does not keep State alive.
  explicit Item(std::weak_ptr<State> state) : state_(std::move(state)) {}

  void setButtonImage(const std::string& symbolName, const std::string& accessibilityDescription) override {
    withState([&](State&) {
      // These fields live on the item but are written under State's mutex, which `statusItem()`
      // also holds while reading them.
      symbolName_ = symbolName;
      description_ = accessibilityDescription;
    });
  }
  void setAction(std::function<void()> action) override {
    withState([&](State& s) { s.itemAction = std::move(action); });
  }
  void popUpMenu(const Menu& menu) override {
    MenuPresenter presenter;
    withState([&](State& s) {
      s.openMenu = menu;
      presenter = s.menuPresenter;
    });
    // The presenter runs after unlocking and gets the caller's menu; a null pointer is what the
    // other paths pass for a dismissal.
    if (presenter) presenter(&menu);
  }

  std::string symbolName_;
  std::string description_;

 private:
  template <class F>
  void withState(F&& f) {
    auto state = state_.lock();
    if (!state) return;
    std::lock_guard lock(state->mutex);
    // A handle that was replaced or removed no longer matches `item`, which is how it stays valid
    // yet does nothing.
    if (state->item.get() != this) return;
    f(*state);
  }
  std::weak_ptr<State> state_;
};

SimOwnApplication::SimOwnApplication(std::shared_ptr<World> world)
    : state_(std::make_shared<State>()),
      world_(std::move(world)),
      topmostWindows_(std::make_shared<TopmostWindowRegistry>()) {
  AppSpec app{kBundleIdentifier, kLocalizedName};
  app.bundleURL = std::string("file:///Applications/") + kLocalizedName + ".app/";
  // The own process is registered at construction; later policy and activity reads use `at`, which
  // throws if it is absent.
  world_->edit([&](Transaction& tx) { tx.addOwnProcess(kProcessIdentifier, std::move(app)); });
}

SimOwnApplication::~SimOwnApplication() = default;

void SimOwnApplication::setActivationPolicy(ActivationPolicy policy) {
  world_->edit([policy](Transaction& tx) { tx.state().processes.at(kProcessIdentifier).app.policy = policy; });
}

ActivationPolicy SimOwnApplication::activationPolicy() {
  return world_->read([](const WorldState& s) { return s.processes.at(kProcessIdentifier).app.policy; });
}

// Active until another application is activated after it.
bool SimOwnApplication::isActive() {
  return world_->read([](const WorldState& s) { return s.processes.at(kProcessIdentifier).active; });
}

// As the workspace activates any application: the one active before is deactivated, and both
// changes are posted, before the application hears that it became active.
void SimOwnApplication::activateIgnoringOtherApps() {
  // Returning early when already active keeps a repeated call from posting the notification again.
  if (isActive()) return;
  world_->edit([](Transaction& tx) { tx.activate(kProcessIdentifier); });
  // Posted after the edit has returned.
  world_->defaultCenter().post(Notification{notification::kApplicationDidBecomeActive, {}});
}

std::shared_ptr<StatusItem> SimOwnApplication::addStatusItem() {
  // The new item replaces any earlier one; the earlier handle becomes inert, its action is cleared
  // and an open menu is dismissed.
  auto item = std::make_shared<Item>(state_);
  MenuPresenter dismissed;
  {
    std::lock_guard lock(state_->mutex);
    state_->item = item;
    state_->itemAction = nullptr;
    dismissed = state_->dismissMenu();
  }
  if (dismissed) dismissed(nullptr);
  return item;
}

void SimOwnApplication::removeStatusItem(const std::shared_ptr<StatusItem>& item) {
  MenuPresenter dismissed;
  {
    std::lock_guard lock(state_->mutex);
    // A handle that is not the current item is ignored, so a stale handle cannot remove its
    // replacement.
    if (state_->item != item) return;
    state_->item.reset();
    state_->itemAction = nullptr;
    dismissed = state_->dismissMenu();
  }
  if (dismissed) dismissed(nullptr);
}

Appearance SimOwnApplication::effectiveAppearance() {
  std::lock_guard lock(state_->mutex);
  return state_->appearance;
}

std::unique_ptr<TopmostWindow> SimOwnApplication::makeTopmostWindow(const Rect& contentRect, std::uint64_t styleMask,
                                                                    BackingStore backing, bool defer) {
  return std::make_unique<SimTopmostWindow>(*this, world_, topmostWindows_, contentRect, styleMask, backing, defer);
}

std::vector<TopmostWindowState> SimOwnApplication::topmostWindows() const { return topmostWindows_->all(); }

std::optional<TopmostWindowState> SimOwnApplication::topmostWindow(WindowId id) const {
  return topmostWindows_->find(id);
}

void SimOwnApplication::setEffectiveAppearance(Appearance appearance) {
  std::lock_guard lock(state_->mutex);
  state_->appearance = appearance;
}

Rect SimOwnApplication::statusItemFrame() const {
  const Rect display = world_->read([](const WorldState& s) { return s.primary().spec.frame; });
  // A square menu-bar-high item, inset from the display's right edge, at its top: with a 1440-wide
  // display at the origin, an inset of 10 and a height of 24, it is at (1406, 0), 24 by 24.
  return {{display.maxX() - kStatusItemRightInset - kMenuBarHeight, display.minY()}, {kMenuBarHeight, kMenuBarHeight}};
}

bool SimOwnApplication::hasStatusItem() const {
  std::lock_guard lock(state_->mutex);
  return state_->item != nullptr;
}

std::optional<StatusItemState> SimOwnApplication::statusItem() const {
  // The frame is read from the world before locking, so the mutex is not held during a world read.
  const Rect frame = statusItemFrame();
  std::lock_guard lock(state_->mutex);
  if (!state_->item) return std::nullopt;
  StatusItemState result;
  result.symbolName = state_->item->symbolName_;
  result.accessibilityDescription = state_->item->description_;
  result.frame = frame;
  result.openMenu = state_->openMenu;
  return result;
}

// Each click closes a menu still open and calls the action afresh.
bool SimOwnApplication::clickStatusItem() {
  std::function<void()> action;
  MenuPresenter dismissed;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->item) return false;
    dismissed = state_->dismissMenu();
    action = state_->itemAction;
  }
  if (dismissed) dismissed(nullptr);
  if (action) action();
  return true;
}

std::optional<std::string> SimOwnApplication::chooseMenuItem(const std::string& title) {
  std::optional<std::size_t> index;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->openMenu) return "no menu is open";
    const auto& items = state_->openMenu->items;
    const auto it = std::find_if(items.begin(), items.end(),
                                 [&](const MenuItem& i) { return !i.separator && i.title == title; });
    if (it == items.end()) return "the open menu has no item \"" + title + "\"";
    index = static_cast<std::size_t>(it - items.begin());
  }
  // The index overload locks again and checks the menu again, so a menu changed in between is
  // caught there.
  return chooseMenuItem(*index);
}

std::optional<std::string> SimOwnApplication::chooseMenuItem(std::size_t index) {
  std::function<void()> action;
  MenuPresenter dismissed;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->openMenu) return "no menu is open";
    const auto& items = state_->openMenu->items;
    // A null result means success; any other result is the reason the choice failed.
    if (index >= items.size() || items[index].separator) return "the open menu has no such item";
    if (!items[index].enabled) return "the menu item \"" + items[index].title + "\" is disabled";
    action = items[index].action;
    // The menu is dismissed before the action runs, so the action may open a new menu.
    dismissed = state_->dismissMenu();
  }
  if (dismissed) dismissed(nullptr);
  if (action) action();
  return std::nullopt;
}

void SimOwnApplication::closeMenu() {
  MenuPresenter dismissed;
  {
    std::lock_guard lock(state_->mutex);
    dismissed = state_->dismissMenu();
  }
  if (dismissed) dismissed(nullptr);
}

void SimOwnApplication::setMenuPresenter(MenuPresenter presenter) {
  std::lock_guard lock(state_->mutex);
  state_->menuPresenter = std::move(presenter);
}

SimOwnApplication::WindowId SimOwnApplication::addWindow(std::string title, InputHandler input,
                                                        PointerExitHandler pointerExited) {
  std::lock_guard lock(state_->mutex);
  State::Window w;
  w.state.id = state_->nextId++;
  w.state.title = std::move(title);
  w.input = std::move(input);
  w.pointerExited = std::move(pointerExited);
  w.order = state_->nextOrder++;
  state_->windows.push_back(std::move(w));
  return state_->windows.back().state.id;
}

// The window's owner is letting it go: it is not told of the pointer any more.
void SimOwnApplication::removeWindow(WindowId id) {
  std::lock_guard lock(state_->mutex);
  // The exit handler it returns is dropped: a removed window is not told.
  state_->leavePointerWindow(id);
  std::erase_if(state_->windows, [id](const State::Window& w) { return w.state.id == id; });
}

void SimOwnApplication::setWindowTitle(WindowId id, std::string title) {
  std::lock_guard lock(state_->mutex);
  state_->require(id).state.title = std::move(title);
}

void SimOwnApplication::setWindowFrame(WindowId id, const Rect& topLeft) {
  std::lock_guard lock(state_->mutex);
  state_->require(id).state.frame = topLeft;
}

void SimOwnApplication::setWindowLevel(WindowId id, int level) {
  std::lock_guard lock(state_->mutex);
  state_->require(id).state.level = level;
}

void SimOwnApplication::setWindowVisible(WindowId id, bool visible) {
  PointerExitHandler exited;
  {
    std::lock_guard lock(state_->mutex);
    auto& w = state_->require(id);
    w.state.visible = visible;
    if (!visible) {
      w.state.key = false;
      // Hiding a window also takes away key status and the pointer; the exit handler runs after
      // unlocking.
      exited = state_->leavePointerWindow(id);
    }
  }
  if (exited) exited();
}

void SimOwnApplication::setWindowAlpha(WindowId id, double alpha) {
  std::lock_guard lock(state_->mutex);
  // Out-of-range values are pinned: 1.4 becomes 1.0 and -0.2 becomes 0.0.
  state_->require(id).state.alpha = std::clamp(alpha, 0.0, 1.0);
}

void SimOwnApplication::setWindowHasShadow(WindowId id, bool hasShadow) {
  std::lock_guard lock(state_->mutex);
  state_->require(id).state.hasShadow = hasShadow;
}

void SimOwnApplication::setWindowIgnoresMouseEvents(WindowId id, bool ignores) {
  std::lock_guard lock(state_->mutex);
  state_->require(id).state.ignoresMouseEvents = ignores;
}

void SimOwnApplication::orderFront(WindowId id, bool makeKey) {
  std::lock_guard lock(state_->mutex);
  auto& w = state_->require(id);
  w.state.visible = true;
  // Raising takes a fresh order number, which puts the window in front within its level.
  w.order = state_->nextOrder++;
  if (!makeKey) return;
  // Clearing every window first leaves at most one key window by this path.
  for (auto& other : state_->windows) other.state.key = false;
  w.state.key = true;
}

std::vector<OwnWindowState> SimOwnApplication::windows() const {
  std::lock_guard lock(state_->mutex);
  std::vector<OwnWindowState> result;
  // Copies are returned, so callers hold no pointers into State.
  for (const auto* w : state_->visibleFrontToBack()) result.push_back(w->state);
  return result;
}

std::optional<OwnWindowState> SimOwnApplication::window(WindowId id) const {
  std::lock_guard lock(state_->mutex);
  // Unlike `windows()`, this also finds hidden windows.
  if (auto* w = state_->find(id)) return w->state;
  return std::nullopt;
}

std::vector<Rect> SimOwnApplication::inputFramesBottomLeft() const {
  const double height = world_->read([](const WorldState& s) { return s.primary().spec.frame.size.height; });
  std::vector<Rect> result;
  // The status item comes first, then windows front to back, skipping those that ignore the mouse;
  // each is flipped with the display height. `hasStatusItem` locks on its own, so it is called
  // before this method takes the lock.
  if (hasStatusItem()) result.push_back(flipped(statusItemFrame(), height));
  std::lock_guard lock(state_->mutex);
  for (const auto* w : state_->visibleFrontToBack()) {
    if (!w->state.ignoresMouseEvents) result.push_back(flipped(w->state.frame, height));
  }
  return result;
}

void SimOwnApplication::deliver(const Event& event) {
  const double height = world_->read([](const WorldState& s) { return s.primary().spec.frame.size.height; });
  // Event locations come bottom-left; flipping with the display height gives the top-left
  // coordinates the frames use.
  const Point topLeft = flipped(event.locationInWindow, height);
  const bool dragOrRelease = event.type == EventType::leftMouseDragged || event.type == EventType::leftMouseUp;
  std::optional<WindowId> target;
  InputHandler handler;
  Point inWindow;
  {
    std::lock_guard lock(state_->mutex);
    // A window pressed with the left button keeps the drags and the release, wherever they are.
    const State::Window* captured = dragOrRelease && state_->capture ? state_->find(*state_->capture) : nullptr;
    // `captured` was looked up first, so a release still reaches the pressed window even though
    // every press or release clears the capture here.
    if (event.type == EventType::leftMouseUp || event.type == EventType::leftMouseDown) state_->capture.reset();
    if (captured != nullptr) {
      target = captured->state.id;
      handler = captured->input;
      // Window-relative point: top-left (300, 200) in a window whose frame starts at (250, 150)
      // gives (50, 50).
      inWindow = {topLeft.x - captured->state.frame.minX(), topLeft.y - captured->state.frame.minY()};
    }
  }
  // The status item is hit-tested only when no window holds the capture; the pointer leaves any
  // window, only a press clicks it, and other events stop there.
  if (!target && hasStatusItem() && statusItemFrame().contains(topLeft)) {
    setPointerWindow(std::nullopt);
    if (event.type == EventType::leftMouseDown) clickStatusItem();
    return;
  }
  if (!target) {
    std::lock_guard lock(state_->mutex);
    // The frontmost visible hit wins; windows that ignore the mouse let events through to those
    // behind.
    for (const auto* w : state_->visibleFrontToBack()) {
      if (w->state.ignoresMouseEvents || !w->state.frame.contains(topLeft)) continue;
      target = w->state.id;
      handler = w->input;
      inWindow = {topLeft.x - w->state.frame.minX(), topLeft.y - w->state.frame.minY()};
      // Only a press that lands on a window starts a capture.
      if (event.type == EventType::leftMouseDown) state_->capture = target;
      break;
    }
  }
  // With no target the pointer window is cleared, so the window it leaves is told.
  setPointerWindow(target);
  // The handler runs outside the lock.
  if (handler) handler(event, inWindow);
}

void SimOwnApplication::pointerElsewhere() { setPointerWindow(std::nullopt); }

void SimOwnApplication::setPointerWindow(std::optional<WindowId> window) {
  PointerExitHandler exited;
  {
    std::lock_guard lock(state_->mutex);
    // Staying in the same window tells nobody; otherwise only the window being left is told, after
    // unlocking.
    if (state_->pointerWindow == window) return;
    if (state_->pointerWindow) exited = state_->leavePointerWindow(*state_->pointerWindow);
    state_->pointerWindow = window;
  }
  if (exited) exited();
}

}  // namespace lumora::platform::sim
