/*
 * Keeps the last Dock badge read for each process, found by matching the application's localized
 * name to the title of an application item in the Dock's accessibility tree. refresh looks up the
 * cached item and, on a miss, rebuilds the cache once before it reads the item's status label.
 * refreshAll first maps every name, then rebuilds the cache only when it is empty. Both end in
 * storeBadgeOf, which turns an absent item or an unreadable label into no badge and reports
 * whether the stored value changed. The badge map, the title-to-element cache and the rebuild time
 * share one mutex.
 */
#include "engine/badges/dock_badge_store.h"

#include <utility>

#include "platform/accessibility.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace vitrail {

namespace ax = lumora::platform::ax;

namespace {

double now() { return lumora::runtime::current().clock().absoluteSeconds(); }

std::optional<std::string> localizedName(Pid pid) {
  const lumora::platform::RunningApplicationPtr application =
      lumora::platform::current().workspace().runningApplication(pid);
  if (!application) return std::nullopt;
  return application->localizedName();
}

// Scans the running applications for the Dock's bundle identifier; none when the Dock is not
// running, and then rebuildCache leaves the cache unchanged.
std::optional<Pid> dockPid() {
  for (const auto& application : lumora::platform::current().workspace().runningApplications()) {
    if (application && application->bundleIdentifier() == DockBadgeStore::kDockBundleID) {
      return application->processIdentifier();
    }
  }
  return std::nullopt;
}

// The Dock's item list: the first child of its application element with role "AXList".
std::optional<AXElement> dockList(Pid dock) {
  const auto children = absentOnFailure([&] { return AXElement::application(dock).children(); });
  if (!children) return std::nullopt;
  for (const AXElement& child : *children) {
    if (absentOnFailure([&] { return child.role(); }) == ax::kRoleList) return child;
  }
  return std::nullopt;
}

// The title of an application item; none for every other item and for one that does not answer.
std::optional<std::string> applicationItemTitle(const AXElement& item) {
  if (absentOnFailure([&] { return item.subrole(); }) != ax::kSubroleApplicationDockItem) return std::nullopt;
  return absentOnFailure([&] { return item.title(); });
}

}  // namespace

DockBadgeStore::DockBadgeStore() = default;

std::optional<std::string> DockBadgeStore::badge(Pid pid) const {
  std::lock_guard guard(lock_);
  const auto found = badges_.find(pid);
  if (found == badges_.end()) return std::nullopt;
  return found->second;
}

void DockBadgeStore::removeBadge(Pid pid) {
  std::lock_guard guard(lock_);
  badges_.erase(pid);
}

bool DockBadgeStore::refresh(Pid pid) {
  const std::optional<std::string> name = localizedName(pid);
  // A process with no running application or no name returns before any store, so its stored badge
  // stays.
  if (!name) return false;
  std::optional<AXElement> item = cachedItem(*name);
  if (!item) {
    // The application may have joined the Dock since the last walk.
    rebuildCache();
    item = cachedItem(*name);
  }
  // When the rebuild is throttled or still lacks the name, item is none and any stored badge is
  // removed.
  return storeBadgeOf(pid, item);
}

std::set<Pid> DockBadgeStore::refreshAll(const std::vector<Pid>& pids) {
  std::map<std::string, Pid> pidsByName;
  for (Pid pid : pids) {
    // Processes without a name are dropped, and entries with the same name collapse to the later
    // pid, so a repeated pid is read once.
    if (std::optional<std::string> name = localizedName(pid)) pidsByName[std::move(*name)] = pid;
  }
  if (pidsByName.empty()) return {};
  if (cacheIsEmpty()) rebuildCache();
  // Unlike refresh, an empty cache after the attempted rebuild leaves every stored badge as it
  // was.
  if (cacheIsEmpty()) return {};

  std::set<Pid> changed;
  for (const auto& [name, pid] : pidsByName) {
    if (storeBadgeOf(pid, cachedItem(name))) changed.insert(pid);
  }
  return changed;
}

void DockBadgeStore::invalidateCache() {
  std::lock_guard guard(lock_);
  cachedDockElements_.clear();
  lastRebuildTime_ = 0;
}

std::optional<AXElement> DockBadgeStore::cachedItem(const std::string& name) const {
  std::lock_guard guard(lock_);
  const auto found = cachedDockElements_.find(name);
  if (found == cachedDockElements_.end()) return std::nullopt;
  return found->second;
}

bool DockBadgeStore::cacheIsEmpty() const {
  std::lock_guard guard(lock_);
  return cachedDockElements_.empty();
}

void DockBadgeStore::rebuildCache() {
  {
    std::lock_guard guard(lock_);
    // Example: with a rebuild at clock 10.0, a call at 11.9 sees a gap of 1.9, which is under 2,
    // and walks nothing; a call at 12.0 sees 2.0 and walks the Dock.
    if (now() - lastRebuildTime_ < lumora::runtime::toSeconds(kRebuildThrottle)) return;
  }
  const std::optional<Pid> dock = dockPid();
  if (!dock) return;
  const std::optional<AXElement> list = dockList(*dock);
  if (!list) return;
  const auto items = absentOnFailure([&] { return list->children(); });
  if (!items) return;

  // Filled under the lock so that no lookup sees a half-built cache.
  std::lock_guard guard(lock_);
  // The time is stamped only after the item list was read, so a walk that fails does not throttle
  // the next one.
  lastRebuildTime_ = now();
  cachedDockElements_.clear();
  for (const AXElement& item : *items) {
    if (std::optional<std::string> title = applicationItemTitle(item)) {
      // When items share a title, the cache keeps the last one in the Dock's order.
      cachedDockElements_.insert_or_assign(std::move(*title), item);
    }
  }
}

bool DockBadgeStore::storeBadge(Pid pid, std::optional<std::string> label) {
  std::lock_guard guard(lock_);
  const auto found = badges_.find(pid);
  if (!label) {
    if (found == badges_.end()) return false;
    badges_.erase(found);
    return true;
  }
  // An empty string is a badge distinct from none, so a change from none to an empty label counts
  // as a change.
  if (found != badges_.end() && found->second == *label) return false;
  badges_.insert_or_assign(pid, std::move(*label));
  return true;
}

bool DockBadgeStore::storeBadgeOf(Pid pid, const std::optional<AXElement>& item) {
  std::optional<std::string> label;
  // A badge that cannot be read counts as none.
  if (item) label = absentOnFailure([&] { return item->attribute<std::string>(ax::kStatusLabel); });
  return storeBadge(pid, std::move(label));
}

}  // namespace vitrail
