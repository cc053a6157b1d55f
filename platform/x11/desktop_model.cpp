/*
 * Keeps the X desktop's windows, their grouping into applications and the active window, and turns
 * each update into a list of ModelChange events. addWindow, updateWindow and removeWindow go
 * through ApplicationRegistry. The registry assigns each window to an application keyed by desktop
 * file, WM_CLASS or pid, and tracks launch order. setActiveWindow and activate compare the active
 * application before and after a change. CoordinateSpace converts between X pixels and points
 * measured from the primary monitor's origin.
 */
#include "platform/x11/desktop_model.h"

#include <algorithm>
#include <cmath>

namespace lumora::platform::x11 {
namespace {

using Kind = ModelChange::Kind;

// `text` with every byte but letters, digits and those in `unreserved` written as %XX.
std::string percentEncoded(std::string_view text, std::string_view unreserved) {
  // Example: with unreserved "/", the path "/My Tool" becomes "/My%20Tool". The high and low four
  // bits of each encoded byte index kHex.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || unreserved.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// The URL a Dock item names an application by when it has no desktop file.
std::string classURL(const std::string& className) { return "x-wm-class:" + percentEncoded(className, "-_."); }

std::string fileURL(const std::filesystem::path& path) { return "file://" + percentEncoded(path.string(), "/-_.~"); }

}  // namespace

// Grows the client rectangle by the frame extents. Example: client (100, 50, 800x600) with extents
// left 2, right 2, top 30, bottom 2 gives (98, 20, 804x632).
PixelRect ClientWindow::frameRect() const {
  return {client.x - extents.left, client.y - extents.top, client.width + extents.left + extents.right,
          client.height + extents.top + extents.bottom};
}

bool ClientWindow::isShownByTaskbars() const {
  return (type == WindowType::normal || type == WindowType::dialog) && !states.skipTaskbar;
}

// --- Applications ---

std::pair<Pid, bool> ApplicationRegistry::add(const ClientWindow& window, const DesktopEntryIndex& entries) {
  // The key decides grouping: windows matching one desktop file share an application; failing
  // that, windows of one class; failing that, windows of one pid.
  Application fresh;
  if (const DesktopEntry* entry = entries.match(window.wmClass)) {
    fresh.key = "desktop:" + entry->id;
    fresh.bundleID = entry->id;
    fresh.name = entry->name;
    fresh.bundleURL = fileURL(entry->path);
    fresh.url = *fresh.bundleURL;
  } else if (!window.wmClass.className.empty()) {
    fresh.key = "class:" + window.wmClass.className;
    fresh.bundleID = window.wmClass.className;
    fresh.name = window.wmClass.className;
    fresh.url = classURL(window.wmClass.className);
  } else {
    fresh.key = "pid:" + std::to_string(window.pid);
    fresh.bundleID = "pid." + std::to_string(window.pid);
    fresh.name = window.title.empty() ? fresh.bundleID : window.title;
    fresh.url = "x-pid:" + std::to_string(window.pid);
  }

  bool isNew = false;
  auto known = byKey_.find(fresh.key);
  if (known == byKey_.end()) {
    // A pid of zero or below, or one already held by another application (such as a second class
    // in the same process), is replaced by the next synthetic pid not in use.
    Pid pid = window.pid;
    while (pid <= 0 || applications_.contains(pid)) pid = nextSyntheticPid_++;
    fresh.pid = pid;
    known = byKey_.emplace(fresh.key, pid).first;
    applications_.emplace(pid, std::move(fresh));
    launchOrder_.push_back(pid);
    isNew = true;
  }
  Application& app = applications_.at(known->second);
  // A window added twice is listed once, and byWindow_ points at the application just joined.
  if (std::find(app.windows.begin(), app.windows.end(), window.id) == app.windows.end()) app.windows.push_back(window.id);
  byWindow_[window.id] = app.pid;
  return {app.pid, isNew};
}

std::pair<Pid, bool> ApplicationRegistry::remove(WindowId window) {
  const auto owner = byWindow_.find(window);
  if (owner == byWindow_.end()) return {0, false};
  const Pid pid = owner->second;
  byWindow_.erase(owner);
  Application& app = applications_.at(pid);
  std::erase(app.windows, window);
  app.minimizedByHide.erase(window);
  if (app.lastActive == window) app.lastActive = 0;
  // The application stays while it has windows. With its last window gone, its key, launch order
  // slot and record are erased and ended is reported true.
  if (!app.windows.empty()) return {pid, false};
  byKey_.erase(app.key);
  std::erase(launchOrder_, pid);
  applications_.erase(pid);
  return {pid, true};
}

const Application* ApplicationRegistry::find(Pid pid) const {
  const auto it = applications_.find(pid);
  return it == applications_.end() ? nullptr : &it->second;
}

Application* ApplicationRegistry::find(Pid pid) {
  const auto it = applications_.find(pid);
  return it == applications_.end() ? nullptr : &it->second;
}

const Application* ApplicationRegistry::ofWindow(WindowId window) const {
  const auto it = byWindow_.find(window);
  return it == byWindow_.end() ? nullptr : find(it->second);
}

Pid ApplicationRegistry::pidOfWindow(WindowId window) const {
  const auto it = byWindow_.find(window);
  return it == byWindow_.end() ? 0 : it->second;
}

// --- Reads ---

const ClientWindow* DesktopModel::window(WindowId id) const {
  const auto it = windows.find(id);
  return it == windows.end() ? nullptr : &it->second;
}

std::vector<const ClientWindow*> DesktopModel::frontToBack() const {
  std::vector<const ClientWindow*> result;
  result.reserve(windows.size());
  // Walking stacking in reverse gives front to back. Ids no longer in windows are skipped.
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
    if (const ClientWindow* w = window(*it)) result.push_back(w);
  }
  // Windows the stacking list does not hold yet go behind the others.
  if (result.size() < windows.size()) {
    for (const auto& [id, w] : windows) {
      if (std::find(stacking.begin(), stacking.end(), id) == stacking.end()) result.push_back(&w);
    }
  }
  return result;
}

bool DesktopModel::isOnCurrentDesktop(const ClientWindow& w) const {
  return w.desktop == kAllDesktops || w.states.sticky || w.desktop == currentDesktop;
}

bool DesktopModel::isOnScreen(const ClientWindow& w) const {
  return w.viewable && !w.states.hidden && isOnCurrentDesktop(w);
}

std::optional<Pid> DesktopModel::activeApplication() const {
  const Pid pid = applications.pidOfWindow(activeWindow);
  if (pid == 0) return std::nullopt;
  return pid;
}

WindowId DesktopModel::mainWindow(const Application& app) const {
  // A remembered last active window wins while it still exists. Otherwise the result is the
  // frontmost window of the application that taskbars show, or 0 when there is none.
  if (app.lastActive != 0 && windows.contains(app.lastActive)) return app.lastActive;
  for (const ClientWindow* w : frontToBack()) {
    if (applications.pidOfWindow(w->id) == app.pid && w->isShownByTaskbars()) return w->id;
  }
  return 0;
}

PixelRect DesktopModel::primaryMonitor() const {
  for (const Monitor& m : monitors) {
    if (m.primary) return m.rect;
  }
  // With no monitor flagged primary the first one is used, and with no monitors the root rect.
  return monitors.empty() ? root : monitors.front().rect;
}

CoordinateSpace DesktopModel::coordinates() const {
  const PixelRect primary = primaryMonitor();
  // A scale of zero or below would divide by zero in toPoints, so it falls back to 1.
  return {scale > 0 ? scale : 1.0, primary.x, primary.y};
}

Rect CoordinateSpace::toPoints(const PixelRect& r) const {
  return {toPoints(r.x, r.y), {r.width / scale, r.height / scale}};
}

Point CoordinateSpace::toPoints(std::int32_t x, std::int32_t y) const {
  // Example: scale 2 and a primary monitor at (1920, 0) map pixel (2020, 100) to point (50, 50).
  return {(x - originX) / scale, (y - originY) / scale};
}

std::int32_t CoordinateSpace::toPixels(double length) const {
  // Rounds to the nearest pixel and clamps to ±kMaxCoordinate. For example, 10.3 points at scale 2
  // are 20.6 and give 21.
  return static_cast<std::int32_t>(std::clamp(std::lround(length * scale), -kMaxCoordinate, kMaxCoordinate));
}
std::int32_t CoordinateSpace::toPixelsX(double x) const { return toPixels(x) + originX; }
std::int32_t CoordinateSpace::toPixelsY(double y) const { return toPixels(y) + originY; }

// --- Updates ---

std::vector<ModelChange> DesktopModel::addWindow(ClientWindow window) {
  std::vector<ModelChange> changes;
  const WindowId id = window.id;
  // A window already known is handled as an update, so adding it twice does not duplicate it.
  if (windows.contains(id)) return updateWindow(window);
  windows.emplace(id, std::move(window));
  const auto [pid, isNew] = applications.add(windows.at(id), desktopEntries);
  if (isNew) changes.push_back({Kind::applicationLaunched, pid, 0});
  changes.push_back({Kind::windowCreated, pid, id});
  if (activeWindow == id) {
    // Made active before it was complete: its application was not active meanwhile.
    auto activation = activate(std::nullopt, id);
    changes.insert(changes.end(), activation.begin(), activation.end());
  }
  return changes;
}

std::vector<ModelChange> DesktopModel::updateWindow(const ClientWindow& fresh) {
  std::vector<ModelChange> changes;
  const auto it = windows.find(fresh.id);
  if (it == windows.end()) return changes;
  // A copy, because the map entry is overwritten on the next lines and the old values are compared
  // afterwards.
  const ClientWindow old = it->second;
  const Application* before = applications.ofWindow(fresh.id);
  it->second = fresh;
  // A changed WM_CLASS or pid may select another application, so the window is regrouped instead
  // of compared field by field.
  const bool regroup = old.wmClass != fresh.wmClass || old.pid != fresh.pid;
  if (regroup && before != nullptr) {
    // A window that now names another application leaves its old one and appears in the new one.
    auto removed = removeWindow(fresh.id);
    // removeWindow erased the map entry, so addWindow takes fresh as a new window. The result
    // lists the destruction and any termination before the creation and any launch.
    auto added = addWindow(fresh);
    changes.insert(changes.end(), removed.begin(), removed.end());
    changes.insert(changes.end(), added.begin(), added.end());
    return changes;
  }
  const Pid pid = applications.pidOfWindow(fresh.id);
  // Frames are compared, so a change of frame extents alone also reports a move or resize.
  const PixelRect a = old.frameRect();
  const PixelRect b = fresh.frameRect();
  if (a.x != b.x || a.y != b.y) changes.push_back({Kind::windowMoved, pid, fresh.id});
  if (a.width != b.width || a.height != b.height) changes.push_back({Kind::windowResized, pid, fresh.id});
  if (old.title != fresh.title) changes.push_back({Kind::titleChanged, pid, fresh.id});
  if (old.states.hidden != fresh.states.hidden) {
    changes.push_back({fresh.states.hidden ? Kind::windowMinimized : Kind::windowDeminimized, pid, fresh.id});
    Application* app = applications.find(pid);
    // Showing any window of a hidden application shows the application.
    if (app != nullptr && app->hidden && !fresh.states.hidden) {
      auto shown = setApplicationHidden(pid, false);
      changes.insert(changes.end(), shown.begin(), shown.end());
    }
  }
  return changes;
}

std::vector<ModelChange> DesktopModel::removeWindow(WindowId id) {
  std::vector<ModelChange> changes;
  if (!windows.contains(id)) return changes;
  const bool wasActive = activeWindow == id;
  const auto [pid, ended] = applications.remove(id);
  windows.erase(id);
  changes.push_back({Kind::windowDestroyed, pid, id});
  // Deactivation is reported before termination. activeWindow is cleared only when the application
  // ended with this window.
  if (wasActive && ended) {
    changes.push_back({Kind::applicationDeactivated, pid, 0});
    activeWindow = 0;
  }
  if (ended) changes.push_back({Kind::applicationTerminated, pid, 0});
  return changes;
}

std::vector<ModelChange> DesktopModel::setActiveWindow(WindowId id) {
  // Read before activeWindow changes, since activeApplication derives from it.
  const std::optional<Pid> before = activeApplication();
  activeWindow = id;
  return activate(before, id);
}

std::vector<ModelChange> DesktopModel::activate(std::optional<Pid> before, WindowId id) {
  std::vector<ModelChange> changes;
  const std::optional<Pid> after = activeApplication();
  if (after) {
    Application& app = *applications.find(*after);
    // Example: activating window 7 of app 200 while app 100 is active gives
    // focusedWindowChanged(200, 7), then applicationDeactivated(100), then
    // applicationActivated(200). Switching windows within one application gives only the first.
    if (app.lastActive != id) {
      app.lastActive = id;
      changes.push_back({Kind::focusedWindowChanged, *after, id});
    }
  }
  if (before == after) return changes;
  if (before) changes.push_back({Kind::applicationDeactivated, *before, 0});
  if (after) changes.push_back({Kind::applicationActivated, *after, 0});
  return changes;
}

std::vector<ModelChange> DesktopModel::setCurrentDesktop(std::uint32_t desktop) {
  if (desktop == currentDesktop) return {};
  currentDesktop = desktop;
  return {{Kind::spaceChanged, 0, 0}};
}

std::vector<ModelChange> DesktopModel::setApplicationHidden(Pid pid, bool hidden, std::set<WindowId> minimized) {
  Application* app = applications.find(pid);
  if (app == nullptr || app->hidden == hidden) return {};
  app->hidden = hidden;
  // Windows minimized by hiding are kept only while hidden, and showing forgets them. Setting the
  // state the application already has reports nothing.
  app->minimizedByHide = hidden ? std::move(minimized) : std::set<WindowId>{};
  return {{hidden ? Kind::applicationHidden : Kind::applicationShown, pid, 0}};
}

}  // namespace lumora::platform::x11
