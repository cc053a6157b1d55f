/*
 * Simulates a desktop for the platform interfaces. One World, owned by Impl through a shared
 * pointer, backs every service, so each facade sees the same processes, windows, displays and
 * Dock. Most calls change that state only inside world->edit with a Transaction and observe it
 * through world->read. A few calls also reach stores outside the world, such as the preferences or
 * the event monitor switch, or post straight to a notification centre. The constructor routes
 * input first: the Dock's press logic sees each left-button event, and then the event goes to the
 * application's own window or closes its menu. It then adds displays, sets the Dock and
 * permissions, and launches the chosen system processes.
 */
#include "platform/sim/sim_desktop.h"

#include <stdexcept>
#include <utility>

#include "platform/sim/element_model.h"
#include "platform/sim/peripherals/sim_application_preferences.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/peripherals/sim_user_defaults.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_own_application.h"
#include "platform/sim/sim_private_window_server.h"
#include "platform/sim/sim_screen_capture.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_window_server.h"
#include "platform/sim/sim_workspace.h"
#include "platform/sim/window_picture.h"
#include "platform/sim/world.h"

namespace lumora::platform::sim {
namespace {

// The Stage Manager switch lives in the WindowManager bundle's preference domain, so
// setStageManagerEnabled writes both the world flag and this preference.
constexpr const char* kStageManagerDomain = kBundleWindowManager;
constexpr const char* kStageManagerKey = "GloballyEnabled";

// The system applications the constructor can launch, each with a fixed pid; Finder leaves the
// policy field unset, the other three are accessory.
const AppSpec kDock{.bundleID = kBundleDock,
                    .name = "Dock",
                    .bundleURL = "file:///System/Library/CoreServices/Dock.app/",
                    .policy = ActivationPolicy::accessory,
                    .pid = kDockPid};
const AppSpec kFinder{.bundleID = kBundleFinder,
                      .name = "Finder",
                      .bundleURL = "file:///System/Library/CoreServices/Finder.app/",
                      .pid = kFinderPid};
const AppSpec kWindowManager{.bundleID = kBundleWindowManager,
                             .name = "WindowManager",
                             .bundleURL = "file:///System/Library/CoreServices/WindowManager.app/",
                             .policy = ActivationPolicy::accessory,
                             .pid = kWindowManagerPid};
const AppSpec kNotificationCenter{.bundleID = kBundleNotificationCenter,
                                  .name = "Notification Center",
                                  .bundleURL = "file:///System/Library/CoreServices/NotificationCenter.app/",
                                  .policy = ActivationPolicy::accessory,
                                  .pid = kNotificationCenterPid};

// Notification banner geometry: a fixed size, inset from the right edge of the primary display and
// just below the menu bar, with one number used as both layer and level.
constexpr double kBannerWidth = 344;
constexpr double kBannerHeight = 72;
constexpr double kBannerMargin = 16;
constexpr std::int32_t kBannerLayer = 23;

// Copies the record's identity and spec and derives two flags from the world: on-screen, and
// whether the owner's main window is this one.
WindowState snapshot(const WorldState& s, const WindowRecord& w) {
  return {w.number, w.owner, w.spec, s.isOnScreen(w), s.processes.at(w.owner).mainWindow == w.number};
}

// The Dock item at a point (top-left global coordinates), while the Dock runs.
std::optional<ElementKey> dockItemAt(const WorldState& s, Point topLeft) {
  // With no Dock process there are no items to hit; the returned key carries the Dock's pid so
  // ElementModel acts as the Dock.
  const auto dock = s.pidForBundle(kBundleDock);
  if (!dock) return std::nullopt;
  for (const auto& item : s.dockItems()) {
    // The first item whose frame holds the point wins.
    if (item.frame.contains(topLeft)) return ElementKey{*dock, ElementKind::dockItem, item.id};
  }
  return std::nullopt;
}

// The Dock presses an item when the left button goes down and comes up on it, as a button does.
// A click on one of the application's own windows never reaches it.
void dockSeesInput(World& world, const Event& event, bool toOwnWindow) {
  // Only left-button down and up matter; right clicks and moves leave the pressed item untouched.
  const bool down = event.type == EventType::leftMouseDown;
  if (!down && event.type != EventType::leftMouseUp) return;
  world.edit([&](Transaction& tx) {
    WorldState& s = tx.state();
    // The event location counts y up from the bottom of the primary display; flipping against that
    // height gives top-left. Example: height 900, y 10 gives top-left y 890.
    const Point topLeft{event.locationInWindow.x, s.primary().spec.frame.size.height - event.locationInWindow.y};
    // Input taken by one of the application's own windows never finds the item under it, so a down
    // there records no item and an up there presses nothing.
    const auto item = toOwnWindow ? std::nullopt : dockItemAt(s, topLeft);
    if (down) {
      // A down always replaces the pressed item, even with none, so a press started off the Dock
      // cannot finish on an item.
      s.dockPressedItem = item;
      return;
    }
    // An up always clears the pressed item, so each press fires at most once. It fires only when
    // up lands on the same item as down: down on Finder, up on Trash presses nothing.
    const auto pressed = std::exchange(s.dockPressedItem, std::nullopt);
    if (item && item == pressed) ElementModel(tx).perform(*item, ax::kActionPress);
  });
}

// The icon a bundle brings; null when the desktop made one up at its launch.
Image ownIcon(const AppSpec& app) {
  if (!app.icon) return nullptr;
  // Renders the icon the desktop would make for this bundle and compares size and pixels; an exact
  // match counts as made up and is reported as no icon.
  const Image generated = renderIcon(app.bundleID);
  const bool made = app.icon->width == generated->width && app.icon->height == generated->height &&
                    app.icon->rgba == generated->rgba;
  return made ? nullptr : app.icon;
}

}  // namespace

// Holds the world and every service built over it. The world is declared first so it exists before
// the services that take it.
class SimDesktop::Impl {
 public:
  std::shared_ptr<World> world = std::make_shared<World>();
  SimAccessibility accessibility{world};
  SimWindowServer windowServer{world};
  SimPrivateWindowServer privateWindowServer{world};
  SimScreenCapture screenCapture{world};
  SimWorkspace workspace{world};
  SimScreens screens{world};
  SimUserDefaults userDefaults;
  SimApplicationPreferences applicationPreferences;
  SimLoginItems loginItems;
  SimEvents events;
  SimOwnApplication ownApplication{world};
};

// A desktop with no display is refused before any state is built.
SimDesktop::SimDesktop(SimDesktopOptions options) : impl_(std::make_unique<Impl>()) {
  if (options.displays.empty()) throw std::invalid_argument("the simulated desktop needs at least one display");
  // Input over the status item or one of the application's own windows is the application's.
  impl_->events.setOwnWindowFrames([app = &impl_->ownApplication] { return app->inputFramesBottomLeft(); });
  // The observer holds the world only weakly, so it does not keep the world alive; the Dock logic
  // runs on every event before the event is delivered or the menu closed.
  impl_->events.setSystemObserver([weak = std::weak_ptr<World>(impl_->world), app = &impl_->ownApplication](
                                      const Event& event, bool toOwnWindow) {
    if (auto world = weak.lock()) dockSeesInput(*world, event, toOwnWindow);
    if (toOwnWindow) {
      app->deliver(event);
      return;
    }
    app->pointerElsewhere();
    if (event.type == EventType::leftMouseDown || event.type == EventType::rightMouseDown) {
      app->closeMenu();  // a click anywhere else closes the application's open menu
    }
  });

  // Displays go first; addDisplay requires the first one, the primary, to sit at the origin.
  for (const auto& display : options.displays) addDisplay(display);
  setDock(options.dock);
  setAccessibilityTrusted(options.accessibilityTrusted);
  setScreenRecordingGranted(options.screenRecordingGranted);
  // The Dock is launched before Finder.
  if (options.withDock) launch(kDock);
  // Finder becomes the sole persistent Dock item and is activated, so it starts frontmost.
  if (options.withFinder) {
    const Pid finder = launch(kFinder);
    setDockPersistentItems({DockItemSpec{DockItemSpec::Kind::application, kBundleFinder, {}, {}}});
    activate(finder);
  }
  if (options.withWindowManager) launch(kWindowManager);
  if (options.withNotificationCenter) launch(kNotificationCenter);
  // Stage Manager is switched off explicitly so its preference holds a value from the start.
  setStageManagerEnabled(false);
}

SimDesktop::~SimDesktop() = default;

// --- Platform ---

Accessibility& SimDesktop::accessibility() { return impl_->accessibility; }
// Each accessor returns a reference into Impl or the world, alive as long as this desktop.
WindowServer& SimDesktop::windowServer() { return impl_->windowServer; }
PrivateWindowServer& SimDesktop::privateWindowServer() { return impl_->privateWindowServer; }
ScreenCapture& SimDesktop::screenCapture() { return impl_->screenCapture; }
Workspace& SimDesktop::workspace() { return impl_->workspace; }
NotificationCenter& SimDesktop::defaultCenter() { return impl_->world->defaultCenter(); }
NotificationCenter& SimDesktop::distributedCenter() { return impl_->world->distributedCenter(); }
UserDefaults& SimDesktop::userDefaults() { return impl_->userDefaults; }
ApplicationPreferences& SimDesktop::applicationPreferences() { return impl_->applicationPreferences; }
LoginItems& SimDesktop::loginItems() { return impl_->loginItems; }
Screens& SimDesktop::screens() { return impl_->screens; }
Events& SimDesktop::events() { return impl_->events; }
OwnApplication& SimDesktop::ownApplication() { return impl_->ownApplication; }
// The Sim-typed accessors return the same objects as the interface accessors, with their
// simulation controls exposed.
SimOwnApplication& SimDesktop::ownApplicationSim() { return impl_->ownApplication; }

SimUserDefaults& SimDesktop::userDefaultsSim() { return impl_->userDefaults; }
SimApplicationPreferences& SimDesktop::applicationPreferencesSim() { return impl_->applicationPreferences; }
SimLoginItems& SimDesktop::loginItemsSim() { return impl_->loginItems; }
SimEvents& SimDesktop::eventsSim() { return impl_->events; }
LocalNotificationCenter& SimDesktop::workspaceCenterSim() { return impl_->world->workspaceCenter(); }
LocalNotificationCenter& SimDesktop::defaultCenterSim() { return impl_->world->defaultCenter(); }
LocalNotificationCenter& SimDesktop::distributedCenterSim() { return impl_->world->distributedCenter(); }

// --- Displays and Spaces ---

void SimDesktop::addDisplay(const DisplaySpec& display) {
  // Refuses a duplicate display id, and an origin other than (0, 0) for the first display. Each
  // new display gets one space, which is also its current one. The Dock layout is recomputed
  // because it depends on the displays.
  impl_->world->edit([&](Transaction& tx) {
    WorldState& s = tx.state();
    if (s.findDisplay(display.id) != nullptr) {
      throw std::invalid_argument("the simulated desktop already has display " + std::to_string(display.id));
    }
    if (s.displays.empty() && display.frame.origin != Point{0, 0}) {
      throw std::invalid_argument("the primary display must sit at (0, 0)");
    }
    // Passes the requested space id, if any, to the transaction, which decides the id used.
    const SpaceID space = tx.takeSpaceID(display.space);
    s.displays.push_back({display, {space}, space});
    s.dockChanged();
  });
}

void SimDesktop::setDock(const DockSpec& dock) {
  impl_->world->edit([&](Transaction& tx) {
    tx.state().dock = dock;
    tx.state().dockChanged();
  });
}

std::vector<DisplaySpec> SimDesktop::displays() const {
  return impl_->world->read([](const WorldState& s) {
    std::vector<DisplaySpec> result;
    for (const auto& d : s.displays) result.push_back(d.spec);
    return result;
  });
}

SpaceID SimDesktop::addSpace(DisplayID display, std::optional<SpaceID> space) {
  return impl_->world->edit([&](Transaction& tx) { return tx.addSpace(display, space); });
}

void SimDesktop::switchSpace(DisplayID display, SpaceID space) {
  impl_->world->edit([&](Transaction& tx) { tx.switchSpace(display, space); });
}

SpaceID SimDesktop::currentSpace(DisplayID display) const {
  // Goes through edit, not read, because requireDisplay is a Transaction helper; spaces below does
  // the same.
  return impl_->world->edit([&](Transaction& tx) { return tx.requireDisplay(display).current; });
}

std::vector<SpaceID> SimDesktop::spaces(DisplayID display) const {
  return impl_->world->edit([&](Transaction& tx) { return tx.requireDisplay(display).spaces; });
}

// --- Processes ---

void SimDesktop::install(const AppSpec& app) {
  // A bundle id is required because it keys the installed table.
  if (app.bundleID.empty()) throw std::invalid_argument("an installed application needs a bundle identifier");
  impl_->world->edit([&](Transaction& tx) {
    // A fixed pid is reserved at install time, so a later clash is caught here.
    if (app.pid) tx.takePid(app);  // refuses a pid that is taken
    AppSpec installed = app;
    if (installed.bundleURL.empty()) installed.bundleURL = "file:///Applications/" + app.name + ".app/";
    // Installing the same bundle id again replaces its entry; the Dock is then recomputed.
    tx.state().installed[app.bundleID] = std::move(installed);
    tx.state().dockChanged();
  });
}

Pid SimDesktop::launch(const AppSpec& app) {
  return impl_->world->edit([&](Transaction& tx) { return tx.launch(app); });
}

Pid SimDesktop::launchUnannounced(const AppSpec& app) {
  // Same as launch but passes false to Transaction::launch.
  return impl_->world->edit([&](Transaction& tx) { return tx.launch(app, false); });
}

void SimDesktop::terminate(Pid pid) {
  impl_->world->edit([&](Transaction& tx) { tx.terminate(pid); });
}

Pid SimDesktop::relaunch(Pid pid) {
  return impl_->world->edit([&](Transaction& tx) {
    // findProcess also finds terminated processes, so a dead process can be relaunched; an unknown
    // pid is refused.
    const ProcessRecord* p = tx.state().findProcess(pid);
    if (p == nullptr) throw std::invalid_argument("the simulated desktop has no process " + std::to_string(pid));
    // The spec is copied before terminating so the launch does not read from the record after
    // terminate has run.
    AppSpec app = p->app;
    if (!p->terminated) tx.terminate(pid);
    return tx.launch(std::move(app));
  });
}

void SimDesktop::activate(Pid pid) {
  impl_->world->edit([&](Transaction& tx) { tx.activate(pid); });
}

void SimDesktop::hide(Pid pid) {
  impl_->world->edit([&](Transaction& tx) { tx.hide(pid); });
}

void SimDesktop::unhide(Pid pid) {
  impl_->world->edit([&](Transaction& tx) { tx.unhide(pid); });
}

void SimDesktop::setActivationPolicy(Pid pid, ActivationPolicy policy) {
  impl_->world->edit([&](Transaction& tx) {
    // The policy is set only on a live process, and the Dock is recomputed after the change.
    tx.requireLive(pid).app.policy = policy;
    tx.state().dockChanged();
  });
}

void SimDesktop::setFinishedLaunching(Pid pid, bool finished) {
  impl_->world->edit([&](Transaction& tx) { tx.setFinishedLaunching(pid, finished); });
}

std::optional<ProcessState> SimDesktop::process(Pid pid) const {
  return impl_->world->read([&](const WorldState& s) -> std::optional<ProcessState> {
    const ProcessRecord* p = s.findProcess(pid);
    if (p == nullptr) return std::nullopt;
    // Terminated processes are still found and reported with their terminated flag set.
    return ProcessState{p->pid, p->app, p->active, p->hidden, p->terminated, p->windows};
  });
}

std::optional<Pid> SimDesktop::pidForBundle(const std::string& bundleID) const {
  return impl_->world->read([&](const WorldState& s) { return s.pidForBundle(bundleID); });
}

std::optional<Pid> SimDesktop::frontmostPid() const {
  return impl_->world->read([](const WorldState& s) { return s.activePid(); });
}

std::optional<Pid> SimDesktop::menuBarOwnerPid() const {
  return impl_->world->read([](const WorldState& s) -> std::optional<Pid> {
    // A recorded owner that is no longer live is reported as none.
    if (s.menuBarOwner && s.liveProcess(*s.menuBarOwner) != nullptr) return s.menuBarOwner;
    return std::nullopt;
  });
}

std::optional<Pid> SimDesktop::dockPid() const { return pidForBundle(kBundleDock); }
std::optional<Pid> SimDesktop::finderPid() const { return pidForBundle(kBundleFinder); }
std::optional<Pid> SimDesktop::windowManagerPid() const { return pidForBundle(kBundleWindowManager); }
std::optional<Pid> SimDesktop::notificationCenterPid() const { return pidForBundle(kBundleNotificationCenter); }

// --- Windows ---

WindowNumber SimDesktop::openWindow(Pid owner, const WindowSpec& window) {
  return impl_->world->edit([&](Transaction& tx) { return tx.openWindow(owner, window); });
}

void SimDesktop::closeWindow(WindowNumber window) {
  impl_->world->edit([&](Transaction& tx) { tx.closeWindow(window); });
}

void SimDesktop::setWindowTitle(WindowNumber window, const std::string& title) {
  impl_->world->edit([&](Transaction& tx) { tx.setTitle(window, title); });
}

void SimDesktop::setWindowFrame(WindowNumber window, const Rect& frame) {
  impl_->world->edit([&](Transaction& tx) { tx.setFrame(window, frame); });
}

void SimDesktop::setWindowMinimized(WindowNumber window, bool minimized) {
  impl_->world->edit([&](Transaction& tx) { tx.setMinimized(window, minimized); });
}

void SimDesktop::setWindowFullScreen(WindowNumber window, bool fullScreen) {
  impl_->world->edit([&](Transaction& tx) { tx.setFullScreen(window, fullScreen); });
}

void SimDesktop::focusWindow(WindowNumber window) {
  impl_->world->edit([&](Transaction& tx) { tx.focus(window); });
}

void SimDesktop::raiseWindow(WindowNumber window) {
  impl_->world->edit([&](Transaction& tx) { tx.raise(window); });
}

void SimDesktop::setWindowSpaces(WindowNumber window, const std::vector<SpaceID>& spaces) {
  impl_->world->edit([&](Transaction& tx) { tx.requireWindow(window).spec.spaces = spaces; });
}

void SimDesktop::setWindowGhost(WindowNumber window, bool ghost) {
  impl_->world->edit([&](Transaction& tx) { tx.requireWindow(window).spec.ghost = ghost; });
}

void SimDesktop::setWindowListed(WindowNumber window, bool listedInWindows) {
  impl_->world->edit([&](Transaction& tx) { tx.requireWindow(window).spec.listedInWindows = listedInWindows; });
}

void SimDesktop::setWindowAlpha(WindowNumber window, double alpha) {
  impl_->world->edit([&](Transaction& tx) { tx.requireWindow(window).spec.alpha = alpha; });
}

void SimDesktop::setWindowLevel(WindowNumber window, std::int32_t level) {
  impl_->world->edit([&](Transaction& tx) { tx.requireWindow(window).spec.level = level; });
}

std::optional<WindowState> SimDesktop::window(WindowNumber window) const {
  return impl_->world->read([&](const WorldState& s) -> std::optional<WindowState> {
    const WindowRecord* w = s.findWindow(window);
    if (w == nullptr) return std::nullopt;
    return snapshot(s, *w);
  });
}

std::vector<WindowState> SimDesktop::windows() const {
  return impl_->world->read([](const WorldState& s) {
    std::vector<WindowState> result;
    // Windows are listed in z-order; a window missing from zOrder is not reported.
    for (WindowNumber n : s.zOrder) result.push_back(snapshot(s, s.windows.at(n)));
    return result;
  });
}

// --- The Dock ---

void SimDesktop::setDockPersistentItems(const std::vector<DockItemSpec>& items) {
  impl_->world->edit([&](Transaction& tx) {
    WorldState& s = tx.state();
    for (const auto& item : items) {
      // Every application item is checked before any change, so a bad list leaves the old one in
      // place; file and folder items are not checked.
      if (item.kind == DockItemSpec::Kind::application && !s.installed.contains(item.bundleID)) {
        throw std::invalid_argument("a Dock item names \"" + item.bundleID + "\", which is not installed");
      }
    }
    s.dockPersistentItems = items;
    s.dockChanged();
  });
}

void SimDesktop::setDockBadge(const std::string& bundleID, const std::optional<std::string>& label) {
  impl_->world->edit([&](Transaction& tx) {
    // Badges are keyed by bundle id with no install check; a null label removes the badge.
    if (label) {
      tx.state().badges[bundleID] = *label;
    } else {
      tx.state().badges.erase(bundleID);
    }
  });
}

std::optional<Rect> SimDesktop::dockItemFrame(const std::string& bundleID) const {
  return impl_->world->read([&](const WorldState& s) -> std::optional<Rect> {
    // Items with no bundle id never match; the first match gives the frame.
    for (const auto& item : s.dockItems()) {
      if (item.bundleID == bundleID) return item.frame;
    }
    return std::nullopt;
  });
}

void SimDesktop::clickDock(Point topLeft) {
  impl_->world->edit([&](Transaction& tx) {
    // Presses the item under the point directly, bypassing the event path and the pressed-item
    // state, so no own window can hide it.
    if (const auto item = dockItemAt(tx.state(), topLeft)) ElementModel(tx).perform(*item, ax::kActionPress);
  });
}

std::optional<DockView> SimDesktop::dockView() const {
  return impl_->world->read([](const WorldState& s) -> std::optional<DockView> {
    // No Dock process means no Dock view at all.
    if (!s.pidForBundle(kBundleDock)) return std::nullopt;
    DockView view{s.dock.edge, s.dockFrame(), {}};
    for (const DockItem& item : s.dockItems()) {
      DockItemView shown{.title = item.title.value_or(""), .bundleID = item.bundleID, .frame = item.frame};
      // Kind is chosen in order: separator, trash, application (has a bundle id), then folder or
      // file by subrole.
      if (item.id == dock_item_id::kSeparator) {
        shown.kind = DockItemView::Kind::separator;
      } else if (item.id == dock_item_id::kTrash) {
        shown.kind = DockItemView::Kind::trash;
      } else if (item.bundleID) {
        // An item shows as running whenever a process for its bundle exists; its icon comes only
        // from an installed entry and is null if the desktop generated it.
        shown.running = s.pidForBundle(*item.bundleID).has_value();
        if (auto badge = s.badges.find(*item.bundleID); badge != s.badges.end()) shown.badge = badge->second;
        if (auto app = s.installed.find(*item.bundleID); app != s.installed.end()) shown.icon = ownIcon(app->second);
      } else {
        shown.kind = item.subrole == "AXFolderDockItem" ? DockItemView::Kind::folder : DockItemView::Kind::file;
      }
      view.items.push_back(std::move(shown));
    }
    return view;
  });
}

// --- Stage Manager ---

void SimDesktop::setStageManagerEnabled(bool enabled) {
  // Two stores change: the world flag read by visibleStageGroups, and the preference other code
  // reads.
  impl_->world->edit([&](Transaction& tx) { tx.state().stageManagerEnabled = enabled; });
  impl_->applicationPreferences.set(kStageManagerDomain, kStageManagerKey, Value(enabled));
}

void SimDesktop::setStageManagerGroups(const std::vector<StageGroup>& groups) {
  impl_->world->edit([&](Transaction& tx) { tx.state().stageGroups = groups; });
}

Rect SimDesktop::stageButtonFrame(std::size_t index) { return sim::stageButtonFrame(index); }

std::vector<StageGroup> SimDesktop::visibleStageGroups() const {
  return impl_->world->read([](const WorldState& s) {
    // Groups stay stored while hidden; they show only when Stage Manager is on and WindowManager
    // is running.
    const bool shown = s.stageManagerEnabled && s.pidForBundle(kBundleWindowManager).has_value();
    return shown ? s.stageGroups : std::vector<StageGroup>{};
  });
}

// --- Notification Center banners ---

WindowNumber SimDesktop::showBanner(const std::string& title, std::optional<WindowNumber> number) {
  return impl_->world->edit([&](Transaction& tx) {
    // Banners belong to the Notification Center process, so they need it running.
    auto centre = tx.state().pidForBundle(kBundleNotificationCenter);
    if (!centre) throw std::invalid_argument("the Notification Center interface process is not running");
    const Rect screen = tx.state().primary().spec.frame;
    WindowSpec banner;
    banner.title = title;
    // Example: a 1440-wide primary at the origin puts the banner at x = 1440 - 16 - 344 = 1080,
    // and at y = menu bar height + 8.
    banner.frame = {{screen.maxX() - kBannerMargin - kBannerWidth, kMenuBarHeight + kBannerMargin / 2},
                    {kBannerWidth, kBannerHeight}};
    banner.layer = kBannerLayer;
    banner.level = kBannerLayer;
    banner.subrole = "AXSystemDialog";
    // A banner has no title-bar buttons and never becomes main; number lets the caller choose its
    // window number.
    banner.hasCloseButton = banner.hasMinimizeButton = banner.hasZoomButton = false;
    banner.becomesMain = false;
    banner.number = number;
    return tx.openWindow(*centre, banner);
  });
}

// Dismissal is closing the banner's window.
void SimDesktop::dismissBanner(WindowNumber banner) { closeWindow(banner); }

// --- System events ---

void SimDesktop::lockScreen() { impl_->world->distributedCenter().post({notification::kScreenIsLocked, {}}); }
void SimDesktop::unlockScreen() { impl_->world->distributedCenter().post({notification::kScreenIsUnlocked, {}}); }
void SimDesktop::startScreensaver() {
  impl_->world->distributedCenter().post({notification::kScreensaverDidStart, {}});
}
void SimDesktop::stopScreensaver() { impl_->world->distributedCenter().post({notification::kScreensaverDidStop, {}}); }
void SimDesktop::sleep() { impl_->world->workspaceCenter().post({notification::kWillSleep, {}}); }
void SimDesktop::wake() { impl_->world->workspaceCenter().post({notification::kDidWake, {}}); }

// --- Permissions ---

void SimDesktop::setAccessibilityTrusted(bool trusted) {
  impl_->world->edit([&](Transaction& tx) { tx.state().accessibilityTrusted = trusted; });
  // Revoking trust also makes global event monitors refused, and granting it lifts that.
  impl_->events.setGlobalMonitorsRefused(!trusted);
}

void SimDesktop::setScreenRecordingGranted(bool granted) {
  impl_->world->edit([&](Transaction& tx) { tx.state().screenRecordingGranted = granted; });
}

int SimDesktop::accessibilityPromptCount() const {
  return impl_->world->read([](const WorldState& s) { return s.accessibilityPrompts; });
}

int SimDesktop::screenRecordingPromptCount() const {
  return impl_->world->read([](const WorldState& s) { return s.screenRecordingPrompts; });
}

// --- Faults ---

void SimDesktop::hang(Pid pid, std::optional<runtime::Duration> until) {
  // With no end time the process hangs for the longest duration, that is, until unhang.
  impl_->world->edit([&](Transaction& tx) { tx.requireLive(pid).hungUntil = until.value_or(runtime::Duration::max()); });
}

void SimDesktop::unhang(Pid pid) {
  impl_->world->edit([&](Transaction& tx) { tx.requireLive(pid).hungUntil.reset(); });
}

void SimDesktop::quitAfterCalls(Pid pid, int calls) {
  impl_->world->edit([&](Transaction& tx) {
    ProcessRecord& p = tx.requireLive(pid);
    // A count of zero or less quits at once; otherwise the countdown is stored and the world's
    // countdown faults are armed.
    if (calls <= 0) {
      tx.terminate(pid);
    } else {
      p.callsBeforeQuit = calls;
      tx.state().countdownFaultsArmed = true;
    }
  });
}

void SimDesktop::destroyWindowAfterReads(WindowNumber window, int reads) {
  impl_->world->edit([&](Transaction& tx) {
    WindowRecord& w = tx.requireWindow(window);
    // As with quitAfterCalls, zero or fewer reads closes the window at once instead of arming a
    // countdown.
    if (reads <= 0) {
      tx.closeWindow(window);
    } else {
      w.readsBeforeDestroyed = reads;
      tx.state().countdownFaultsArmed = true;
    }
  });
}

void SimDesktop::setPrivateCallMissing(PrivateCall call, bool missing) {
  impl_->world->edit([&](Transaction& tx) {
    if (missing) {
      tx.state().missingPrivateCalls.insert(call);
    } else {
      tx.state().missingPrivateCalls.erase(call);
    }
  });
}

void SimDesktop::setSkyLightFrameworkMissing(bool missing) {
  impl_->world->edit([&](Transaction& tx) { tx.state().skyLightFrameworkMissing = missing; });
}

void SimDesktop::setObserverCreationFails(std::optional<Pid> pid, bool fails) {
  impl_->world->edit([&](Transaction& tx) {
    // With a pid the fault applies to that live process; with none it sets a separate flag for
    // every process.
    if (pid) {
      tx.requireLive(*pid).observerCreationFails = fails;
    } else {
      tx.state().observerCreationFailsForAll = fails;
    }
  });
}

void SimDesktop::setWindowCaptureFault(WindowNumber window, CaptureFault fault) {
  impl_->world->edit([&](Transaction& tx) { tx.requireWindow(window).captureFault = fault; });
}

void SimDesktop::setProcessCaptureFault(Pid pid, CaptureFault fault) {
  impl_->world->edit([&](Transaction& tx) { tx.requireLive(pid).captureFault = fault; });
}

void SimDesktop::setGlobalCaptureFault(CaptureFault fault) {
  impl_->world->edit([&](Transaction& tx) { tx.state().globalCaptureFault = fault; });
}

void SimDesktop::setShareableContentFault(ShareableContentFault fault, runtime::Duration delay) {
  impl_->world->edit([&](Transaction& tx) {
    // The fault and its delay are always set together.
    tx.state().shareableContentFault = fault;
    tx.state().shareableContentDelay = delay;
  });
}

// --- Records ---

std::vector<std::string> SimDesktop::openedURLs() const {
  // Each record accessor returns a copy of the recorded list.
  return impl_->world->read([](const WorldState& s) { return s.openedURLs; });
}

std::vector<FrontProcessCall> SimDesktop::frontProcessCalls() const {
  return impl_->world->read([](const WorldState& s) { return s.frontProcessCalls; });
}

std::vector<PostedEventRecord> SimDesktop::postedEventRecords() const {
  return impl_->world->read([](const WorldState& s) { return s.postedEventRecords; });
}

std::vector<OverlaySpace> SimDesktop::overlaySpaces() const {
  return impl_->world->read([](const WorldState& s) { return s.overlaySpaces; });
}

AXCallStats SimDesktop::axCallStats() const {
  return impl_->world->read([](const WorldState& s) { return s.axCalls.stats(); });
}

void SimDesktop::resetAXCallStats() {
  // Replaces the call counters with a fresh default value.
  impl_->world->edit([](Transaction& tx) { tx.state().axCalls = {}; });
}

void SimDesktop::setAccessibilityDeliveryObserver(AccessibilityDeliveryObserver observer) {
  impl_->world->setAccessibilityDeliveryObserver(std::move(observer));
}

Image SimDesktop::captureWindow(WindowNumber window) const {
  // Capture has two steps: the request is taken inside a read, then rendered with picture outside
  // it; no request gives a null image.
  auto request = impl_->world->read([&](const WorldState& s) { return s.pictureOf(window); });
  return request ? impl_->world->picture(*request) : nullptr;
}

}  // namespace lumora::platform::sim
