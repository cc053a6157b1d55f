/*
 * Answers WorldState's queries over processes, windows, displays, spaces, the Dock and capture
 * faults. Lookups by key return null or nullopt on a miss. Scans of launchOrder read processes
 * with at(), so every pid listed there needs a record. The Dock's item list is built lazily into
 * dockItemsCache, which dockChanged clears. Its frames come from dockStrip, which sizes the strip
 * from the item count.
 */
#include "platform/sim/world_state.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace lumora::platform::sim {
namespace {

// The default Dock's trash.
constexpr const char* kTrashURL = "file:///Users/user/.Trash/";

// The map's constness picks whether the pointer to the mapped value is const.
template <class Map>
auto* findIn(Map& map, const typename Map::key_type& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// A terminated process has no windows left, so the index answers for running ones only.
template <class State>
auto* windowByElementIn(State& state, Pid pid, std::uint64_t elementNumber) {
  // The index maps (pid, element number) straight to a window pointer, so a miss returns null with
  // no second lookup in windows.
  const auto found = state.windowElements.find({pid, elementNumber});
  return found == state.windowElements.end() ? nullptr : found->second;
}

template <class Displays>
auto* findDisplayIn(Displays& displays, DisplayID id) {
  // Linear search by the spec's id; the first match wins.
  auto it = std::find_if(displays.begin(), displays.end(), [&](const auto& d) { return d.spec.id == id; });
  return it == displays.end() ? nullptr : &*it;
}

}  // namespace

Rect stageButtonFrame(std::size_t index) {
  // Buttons stack downward below the menu bar, one button size plus spacing apart. Index 2 sits at
  // kMenuBarHeight + spacing + 2 × (size + spacing).
  const double y = kMenuBarHeight + kStageButtonSpacing + static_cast<double>(index) * (kStageButtonSize + kStageButtonSpacing);
  return {{kStageButtonInset, y}, {kStageButtonSize, kStageButtonSize}};
}

const AppSpec* WorldState::pidHolder(Pid pid, const std::string& bundleID) const {
  // A process record, even a terminated one, takes precedence. Failing that, the holder is an
  // installed app other than bundleID that already has this pid.
  if (const ProcessRecord* p = findProcess(pid)) return &p->app;
  for (const auto& [installedID, app] : installed) {
    if (app.pid == pid && installedID != bundleID) return &app;
  }
  return nullptr;
}

bool WorldState::isSpaceTaken(SpaceID space) const {
  const auto onDisplay = [&](const DisplayRecord& d) {
    return std::find(d.spaces.begin(), d.spaces.end(), space) != d.spaces.end();
  };
  // A space counts as taken when any display lists it or when it is an overlay space.
  return std::any_of(displays.begin(), displays.end(), onDisplay) ||
         std::any_of(overlaySpaces.begin(), overlaySpaces.end(), [&](const OverlaySpace& o) { return o.id == space; });
}

ProcessRecord* WorldState::findProcess(Pid pid) { return findIn(processes, pid); }
const ProcessRecord* WorldState::findProcess(Pid pid) const { return findIn(processes, pid); }

ProcessRecord* WorldState::liveProcess(Pid pid) {
  ProcessRecord* p = findProcess(pid);
  // Terminated processes stay in processes, so this filters them out.
  return p != nullptr && !p->terminated ? p : nullptr;
}
const ProcessRecord* WorldState::liveProcess(Pid pid) const {
  const ProcessRecord* p = findProcess(pid);
  return p != nullptr && !p->terminated ? p : nullptr;
}

WindowRecord* WorldState::findWindow(WindowNumber number) { return findIn(windows, number); }
const WindowRecord* WorldState::findWindow(WindowNumber number) const { return findIn(windows, number); }

WindowRecord* WorldState::windowByElementNumber(Pid pid, std::uint64_t elementNumber) {
  return windowByElementIn(*this, pid, elementNumber);
}
const WindowRecord* WorldState::windowByElementNumber(Pid pid, std::uint64_t elementNumber) const {
  return windowByElementIn(*this, pid, elementNumber);
}

std::optional<Pid> WorldState::pidForBundle(const std::string& bundleID) const {
  // The earliest launched live process with the bundle wins.
  for (Pid pid : launchOrder) {
    const ProcessRecord& p = processes.at(pid);
    if (!p.terminated && p.app.bundleID == bundleID) return pid;
  }
  return std::nullopt;
}

std::optional<Pid> WorldState::activePid() const {
  // processes is ordered by pid, so this returns the lowest pid among live active processes.
  for (const auto& [pid, p] : processes) {
    if (p.active && !p.terminated) return pid;
  }
  return std::nullopt;
}

DisplayRecord* WorldState::findDisplay(DisplayID id) { return findDisplayIn(displays, id); }
const DisplayRecord* WorldState::findDisplay(DisplayID id) const { return findDisplayIn(displays, id); }

const DisplayRecord& WorldState::displayAt(Point topLeft) const {
  for (const auto& d : displays) {
    // The first display whose frame contains the point wins; primary() needs displays to be
    // non-empty.
    if (d.spec.frame.contains(topLeft)) return d;
  }
  return primary();
}

std::set<SpaceID> WorldState::activeSpaces() const {
  std::set<SpaceID> result;
  // Each display contributes its current space, so the set holds at most one space per display.
  for (const auto& d : displays) result.insert(d.current);
  return result;
}

bool WorldState::isOnActiveSpace(const WindowRecord& window) const {
  const std::set<SpaceID> active = activeSpaces();
  return std::any_of(window.spaces().begin(), window.spaces().end(),
                     [&](SpaceID s) { return active.contains(s); });
}

bool WorldState::isOnScreen(const WindowRecord& window) const {
  const ProcessRecord* owner = liveProcess(window.owner);
  // The owner's liveness and hidden state are checked first, then the window's own state, and the
  // active space last.
  if (owner == nullptr || owner->hidden) return false;
  const WindowSpec& s = window.spec;
  if (s.minimized || s.ghost || s.frame.isEmpty()) return false;
  return isOnActiveSpace(window);
}

const std::vector<DockItem>& WorldState::dockItems() const {
  // The list is built only when the cache is empty, and dockChanged empties it.
  if (!dockItemsCache) dockItemsCache = buildDockItems();
  return *dockItemsCache;
}

std::vector<DockItem> WorldState::buildDockItems() const {
  std::vector<DockItem> items;
  std::set<std::string> pinned;
  auto appItem = [&](std::uint64_t id, const AppSpec& app) {
    items.push_back({id, "AXApplicationDockItem", app.name, app.bundleURL, app.bundleID, {}});
  };
  // Persistent items take ids 1, 2, … in their order. An application item needs its bundle in
  // installed, and pinned bundles are recorded so the running section skips them.
  for (std::size_t i = 0; i < dockPersistentItems.size(); ++i) {
    const DockItemSpec& spec = dockPersistentItems[i];
    const std::uint64_t id = i + 1;
    switch (spec.kind) {
      case DockItemSpec::Kind::application:
        pinned.insert(spec.bundleID);
        appItem(id, installed.at(spec.bundleID));
        break;
      case DockItemSpec::Kind::folder:
        items.push_back({id, "AXFolderDockItem", spec.title, spec.url, std::nullopt, {}});
        break;
      case DockItemSpec::Kind::file:
        items.push_back({id, "AXDocumentDockItem", spec.title, spec.url, std::nullopt, {}});
        break;
    }
  }
  // Running regular apps that are not pinned follow in launch order, with id kRunningBase + pid;
  // for example, pid 301 gives 2^32 + 301.
  for (Pid pid : launchOrder) {
    const ProcessRecord& p = processes.at(pid);
    if (p.terminated || p.app.policy != ActivationPolicy::regular || pinned.contains(p.app.bundleID)) continue;
    appItem(dock_item_id::kRunningBase + static_cast<std::uint64_t>(pid), p.app);
  }
  // The separator and then the trash always end the list, so the list is never empty.
  items.push_back({dock_item_id::kSeparator, "AXSeparatorDockItem", std::nullopt, std::nullopt, std::nullopt, {}});
  items.push_back({dock_item_id::kTrash, "AXTrashDockItem", std::string("Trash"), std::string(kTrashURL),
                   std::nullopt, {}});

  const Rect strip = dockStrip(items.size());
  const bool horizontal = dock.edge == DockEdge::bottom;
  // Centres each item across the strip, whose thickness is dock.size: the offset is (dock.size −
  // item size) / 2.
  const double across = ((horizontal ? strip.size.height : strip.size.width) - kDockItemSize) / 2;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Item i starts at spacing + i × (size + spacing). With n items the last one ends one spacing
    // short of dockStrip's length n × (size + spacing) + spacing.
    const double along = kDockItemSpacing + static_cast<double>(i) * (kDockItemSize + kDockItemSpacing);
    const Point origin = horizontal ? Point{strip.minX() + along, strip.minY() + across}
                                    : Point{strip.minX() + across, strip.minY() + along};
    items[i].frame = Rect{origin, {kDockItemSize, kDockItemSize}};
  }
  return items;
}

Rect WorldState::dockFrame() const { return dockStrip(dockItems().size()); }

Rect WorldState::dockStrip(std::size_t itemCount) const {
  // For 3 items the length is 3 × (size + spacing) + spacing.
  const double length = static_cast<double>(itemCount) * (kDockItemSize + kDockItemSpacing) + kDockItemSpacing;
  const Rect screen = primary().spec.frame;
  // The strip lies flush against its edge of the primary display and is centred along that edge.
  switch (dock.edge) {
    case DockEdge::bottom:
      return {{screen.midX() - length / 2, screen.maxY() - dock.size}, {length, dock.size}};
    case DockEdge::left:
      return {{screen.minX(), screen.midY() - length / 2}, {dock.size, length}};
    case DockEdge::right:
      return {{screen.maxX() - dock.size, screen.midY() - length / 2}, {dock.size, length}};
  }
  return {};
}

bool WorldState::isHung(const ProcessRecord& process) const {
  // A process counts as hung only while continuous time is before hungUntil; Duration::max() keeps
  // it hung.
  return process.hungUntil.has_value() && runtime::current().clock().continuousNow() < *process.hungUntil;
}

float WorldState::messagingTimeout(const ElementKey& element) const {
  // Uses the element's own timeout, then the one stored under the default-constructed key, then
  // kDefaultMessagingTimeout.
  if (auto it = messagingTimeouts.find(element); it != messagingTimeouts.end()) return it->second;
  if (auto it = messagingTimeouts.find(ElementKey{}); it != messagingTimeouts.end()) return it->second;
  return kDefaultMessagingTimeout;
}

CaptureFault WorldState::captureFault(const WindowRecord& window) const {
  // The window fault wins, then the owner's fault, then the global one. findProcess also finds a
  // terminated owner, so its fault still applies.
  if (window.captureFault != CaptureFault::none) return window.captureFault;
  const ProcessRecord* owner = findProcess(window.owner);
  if (owner != nullptr && owner->captureFault != CaptureFault::none) return owner->captureFault;
  return globalCaptureFault;
}

std::optional<PictureRequest> WorldState::pictureOf(WindowNumber number) const {
  const WindowRecord* w = findWindow(number);
  if (w == nullptr) return std::nullopt;
  const CaptureFault fault = captureFault(*w);
  // A fail fault gives no request, while a blurry fault only sets the request's blurry flag.
  if (fault == CaptureFault::fail) return std::nullopt;
  return PictureRequest{number, w->spec.frame.size, w->spec.title, fault == CaptureFault::blurry};
}

}  // namespace lumora::platform::sim
