/*
 * Caches captured window records per process id behind one lock, together with per-process sets of
 * suppressed window ids and a separately swapped set of ignored pids. Discoveries come in through
 * store, which merges them into the stored set and keeps images the new records lack. Mutations
 * through modify run on a copy and are diffed with computeChangeReport. Purify tests windows
 * without holding the lock and removes only records that stayed unchanged meanwhile. Previews
 * carry a wall-clock timestamp that is judged against previewCacheDuration for freshness and
 * expiry, and every read returns copies taken under the lock.
 */
#include "engine/repository/window_repository.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>

#include "engine/logging/logger.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace vitrail {
namespace {

using lumora::runtime::WallTime;

// Preview ages are measured on the runtime's wall clock, not on monotonic time.
WallTime now() { return lumora::runtime::current().clock().wallNow(); }

// Seconds since the record's image was captured; none when it has no image.
std::optional<double> previewAge(const CapturedWindow& window, WallTime at) {
  // A record with no image or no timestamp has no age, so it is never fresh and never expires.
  if (!window.cachedPreview() || !window.previewTimestamp()) return std::nullopt;
  // An image captured 2.5 s before `at` gives 2.5.
  return std::chrono::duration<double>(at - *window.previewTimestamp()).count();
}

void collectFreshPreviewIDs(const CapturedWindowSet& windows, WallTime at, double maxAge,
                            std::unordered_set<WindowID>& ids) {
  for (const CapturedWindow& window : windows) {
    const std::optional<double> age = previewAge(window, at);
    // The bound is inclusive: with maxAge 30, an image exactly 30 s old counts as fresh here, and
    // purgeExpiredPreviews drops only strictly older ones.
    if (age && *age <= maxAge) ids.insert(window.id());
  }
}

// Orders records by id, and finds an id among records so ordered.
struct ByID {
  bool operator()(const CapturedWindow* a, const CapturedWindow* b) const { return a->id() < b->id(); }
  // Lets lower_bound compare a record directly with a bare id.
  bool operator()(const CapturedWindow* record, WindowID id) const { return record->id() < id; }
};

// The records of a set ordered by id, the first record of each id only (which one is first among
// duplicates is the set's own order). One allocation, where a hashed index would take one per record.
class IDIndex {
 public:
  explicit IDIndex(const CapturedWindowSet& windows) {
    records_.reserve(windows.size());
    for (const CapturedWindow& window : windows) records_.push_back(&window);
    // A stable sort keeps the set's order among equal ids, so unique keeps the first of each id in
    // iteration order.
    std::stable_sort(records_.begin(), records_.end(), ByID{});
    records_.erase(std::unique(records_.begin(), records_.end(),
                               [](const CapturedWindow* a, const CapturedWindow* b) { return a->id() == b->id(); }),
                   records_.end());
  }

  const CapturedWindow* find(WindowID id) const {
    // lower_bound lands on the next larger id when this one is absent, hence the equality check.
    const auto found = std::lower_bound(records_.begin(), records_.end(), id, ByID{});
    return found != records_.end() && (*found)->id() == id ? *found : nullptr;
  }
  const std::vector<const CapturedWindow*>& records() const { return records_; }

 private:
  std::vector<const CapturedWindow*> records_;
};

// Lays a discovery over the stored set: every discovered id replaces all stored records of that
// id; stored windows the discovery missed stay; suppressed ids are skipped; of several discovered
// records with one id the last (in the set's order) wins. A record without an image takes the one
// of the record it replaces: the latest image among the earlier discovered records of its id, else
// the stored one. Returns the change report of the set before against the set after.
//
// A replaced record is overwritten in its own node, reusing its storage, so a full rediscovery of
// known windows allocates little beyond the report.
ChangeReport mergeDiscovery(CapturedWindowSet& stored, const CapturedWindowSet& discovered,
                            const std::unordered_set<WindowID>* suppressed) {
  std::vector<const CapturedWindow*> incoming;
  incoming.reserve(discovered.size());
  for (const CapturedWindow& window : discovered) {
    // A null pointer means the pid has no suppressions.
    if (!suppressed || !suppressed->contains(window.id())) incoming.push_back(&window);
  }
  // A stable sort keeps the discovered order within each id, so the last record of a group is the
  // last one in the set's order.
  std::stable_sort(incoming.begin(), incoming.end(), ByID{});
  // The stored records by id, duplicates included; searched by the id kept here, so records
  // replaced or erased along the way are never read again.
  struct Held {
    WindowID id;
    const CapturedWindow* record;
  };
  const auto heldOrder = [](const Held& a, const Held& b) { return a.id < b.id; };
  std::vector<Held> held;
  held.reserve(stored.size());
  for (const CapturedWindow& window : stored) held.push_back({window.id(), &window});
  std::stable_sort(held.begin(), held.end(), heldOrder);

  ChangeReport report;
  for (auto group = incoming.begin(); group != incoming.end();) {
    const WindowID id = (*group)->id();
    // Finds all stored records of this id; because of the stable sort, firstHeld is the first of
    // them in stored order.
    const auto [firstHeld, endHeld] = std::equal_range(held.begin(), held.end(), Held{id, nullptr}, heldOrder);
    const CapturedWindow* previous = firstHeld != endHeld ? firstHeld->record : nullptr;
    // Example: stored id 7 has image A, and discovered id 7 arrives as r1 with image B, then r2
    // without one. The result is r2 carrying image B and r1's timestamp; with no discovered image
    // it would carry A.
    const CapturedWindow* imageSource = previous && previous->cachedPreview() ? previous : nullptr;
    const CapturedWindow* last = nullptr;
    // Consumes the whole group, leaving `group` at the next id, which is why the outer loop has no
    // increment.
    for (; group != incoming.end() && (*group)->id() == id; ++group) {
      last = *group;
      if (last->cachedPreview()) imageSource = last;
    }
    const lumora::platform::Image image = imageSource ? imageSource->cachedPreview() : nullptr;
    const auto imageTime = imageSource ? imageSource->previewTimestamp() : std::nullopt;

    if (!previous) {
      CapturedWindow window = *last;
      if (image) window.setPreview(image, *imageTime);
      report.added.insert(window);
      stored.insert(std::move(window));
      continue;
    }
    // Computed before `previous` is overwritten; only visible state counts, so a change of image
    // or interaction time alone is not reported.
    const bool modified = !WindowRepository::sameVisibleState(*previous, *last);
    // Extracting the node lets its storage take the new value instead of allocating another.
    auto node = stored.extract(stored.find(*previous));
    // Erases the remaining stored records of this id, so one record per id survives.
    for (auto duplicate = std::next(firstHeld); duplicate != endHeld; ++duplicate) {
      stored.erase(stored.find(*duplicate->record));
    }
    node.value() = *last;
    if (image) node.value().setPreview(image, *imageTime);
    if (modified) report.modified.insert(node.value());
    stored.insert(std::move(node));
  }
  return report;
}

std::string pidDetail(Pid pid) { return "pid=" + std::to_string(pid); }

// For {3, 9} this gives "[3, 9]"; for no ids it gives "[]".
std::string idList(const std::vector<WindowID>& ids) {
  std::string text = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(ids[i]);
  }
  return text + "]";
}

}  // namespace

void WindowRepository::setIgnoredPIDs(std::unordered_set<Pid> pids) {
  // The whole set is replaced by a new immutable one, so store reads it without cacheLock_ and
  // sees either the old set or the new one.
  ignoredPIDs_.store(std::make_shared<const std::unordered_set<Pid>>(std::move(pids)));
}

std::vector<CapturedWindow> WindowRepository::readCache(Pid pid) const {
  std::lock_guard lock(cacheLock_);
  const auto entry = entries_.find(pid);
  if (entry == entries_.end()) return {};
  return {entry->second.begin(), entry->second.end()};
}

// Copies under the lock but sorts after releasing it, most recent interaction first; std::sort
// leaves equal times in unspecified order.
std::vector<CapturedWindow> WindowRepository::readAllCache() const {
  std::vector<CapturedWindow> all;
  {
    std::lock_guard lock(cacheLock_);
    for (const auto& [pid, windows] : entries_) all.insert(all.end(), windows.begin(), windows.end());
  }
  std::sort(all.begin(), all.end(), [](const CapturedWindow& a, const CapturedWindow& b) {
    return a.lastInteractionTime() > b.lastInteractionTime();
  });
  return all;
}

std::vector<CapturedWindow> WindowRepository::readCacheForBundleID(std::string_view bundleID) const {
  std::vector<CapturedWindow> matching;
  std::lock_guard lock(cacheLock_);
  for (const auto& [pid, windows] : entries_) {
    for (const CapturedWindow& window : windows) {
      if (window.ownerBundleID() == bundleID) matching.push_back(window);
    }
  }
  return matching;
}

std::optional<CapturedWindow> WindowRepository::readCacheForWindowID(WindowID windowID) const {
  std::lock_guard lock(cacheLock_);
  if (const CapturedWindow* window = findLocked(windowID)) return *window;
  return std::nullopt;
}

// The pids are copied under the lock and the workspace is queried after releasing it; registered
// pids that are no longer running or not regular are dropped.
std::vector<lumora::platform::RunningApplicationPtr> WindowRepository::trackedApplications() const {
  std::vector<Pid> pids;
  {
    std::lock_guard lock(cacheLock_);
    pids.reserve(entries_.size());
    for (const auto& entry : entries_) pids.push_back(entry.first);
  }
  std::vector<lumora::platform::RunningApplicationPtr> applications;
  auto& workspace = lumora::platform::current().workspace();
  for (Pid pid : pids) {
    auto application = workspace.runningApplication(pid);
    if (application && application->activationPolicy() == lumora::platform::ActivationPolicy::regular) {
      applications.push_back(std::move(application));
    }
  }
  return applications;
}

// Suppression is per pid: the same id suppressed under another pid does not count.
bool WindowRepository::isSuppressed(WindowID windowID, Pid pid) const {
  std::lock_guard lock(cacheLock_);
  const auto suppressed = suppressedWindowIDs_.find(pid);
  return suppressed != suppressedWindowIDs_.end() && suppressed->second.contains(windowID);
}

lumora::platform::Image WindowRepository::fetchPreview(WindowID windowID) const {
  std::lock_guard lock(cacheLock_);
  const CapturedWindow* window = findLocked(windowID);
  return window ? window->cachedPreview() : nullptr;
}

std::unordered_set<WindowID> WindowRepository::windowIDsWithFreshPreviews(Pid pid) const {
  // The time and the maximum age are read before taking the lock.
  const WallTime at = now();
  const double maxAge = previewCacheDuration();
  std::unordered_set<WindowID> ids;
  std::lock_guard lock(cacheLock_);
  if (const auto entry = entries_.find(pid); entry != entries_.end()) {
    collectFreshPreviewIDs(entry->second, at, maxAge, ids);
  }
  return ids;
}

std::unordered_set<WindowID> WindowRepository::windowIDsWithFreshPreviews() const {
  const WallTime at = now();
  const double maxAge = previewCacheDuration();
  std::unordered_set<WindowID> ids;
  std::lock_guard lock(cacheLock_);
  for (const auto& [pid, windows] : entries_) collectFreshPreviewIDs(windows, at, maxAge, ids);
  return ids;
}

// Each fetch returns the cached data at once; nothing is rediscovered.
lumora::runtime::Task<CapturedWindowSet> WindowRepository::fetch(Pid pid) const { co_return snapshot(pid); }

lumora::runtime::Task<std::optional<CapturedWindow>> WindowRepository::fetchForWindowID(WindowID windowID) const {
  co_return readCacheForWindowID(windowID);
}

lumora::runtime::Task<std::vector<CapturedWindow>> WindowRepository::fetchAll() const { co_return readAllCache(); }

lumora::runtime::Task<std::vector<CapturedWindow>> WindowRepository::fetchForBundleID(std::string bundleID) const {
  co_return readCacheForBundleID(bundleID);
}

void WindowRepository::registerPID(Pid pid) {
  std::lock_guard lock(cacheLock_);
  // try_emplace leaves an existing entry untouched; an empty entry still makes the pid show up in
  // trackedApplications.
  entries_.try_emplace(pid);
}

ChangeReport WindowRepository::store(Pid pid, const CapturedWindowSet& windows) {
  // Ignored pids return an empty report without creating or touching an entry.
  if (ignoredPIDs_.load()->contains(pid)) return ChangeReport::empty();

  ChangeReport report;
  std::size_t oldCount = 0;
  std::size_t mergedCount = 0;
  {
    std::lock_guard lock(cacheLock_);
    const auto suppressed = suppressedWindowIDs_.find(pid);
    // operator[] creates the entry when absent, so storing also registers the pid.
    CapturedWindowSet& stored = entries_[pid];
    oldCount = stored.size();
    report = mergeDiscovery(stored, windows, suppressed == suppressedWindowIDs_.end() ? nullptr : &suppressed->second);
    mergedCount = stored.size();
  }

  // Logging happens after the lock is released.
  Logger::debug("Store merge result", pidDetail(pid) + ", old=" + std::to_string(oldCount) +
                                          ", discovered=" + std::to_string(windows.size()) +
                                          ", merged=" + std::to_string(mergedCount));
  if (report.hasChanges()) {
    Logger::debug("Repository updated", pidDetail(pid) + ", added=" + std::to_string(report.added.size()) +
                                            ", removed=" + std::to_string(report.removed.size()) +
                                            ", modified=" + std::to_string(report.modified.size()));
  }
  return report;
}

ChangeReport WindowRepository::modify(Pid pid, const Mutation& mutation) {
  std::lock_guard lock(cacheLock_);
  // The mutation runs on a copy while the lock is held, and the diff is taken between the stored
  // set and that copy before the copy replaces it; an absent pid gets an entry.
  CapturedWindowSet& stored = entries_[pid];
  CapturedWindowSet changed = stored;
  mutation(changed);
  ChangeReport report = computeChangeReport(stored, changed);
  stored = std::move(changed);
  return report;
}

void WindowRepository::updateCache(Pid pid, const Mutation& mutation) { modify(pid, mutation); }

void WindowRepository::removeEntry(Pid pid, WindowID windowID) {
  std::lock_guard lock(cacheLock_);
  removeEntryLocked(pid, windowID);
}

void WindowRepository::suppress(WindowID windowID, Pid pid) {
  {
    std::lock_guard lock(cacheLock_);
    // The id is recorded and its records removed under one lock, so no store can slip in between;
    // later stores skip the id until clearSuppressions or removeAll.
    suppressedWindowIDs_[pid].insert(windowID);
    removeEntryLocked(pid, windowID);
  }
  Logger::debug("Suppressed window", pidDetail(pid) + ", windowID=" + std::to_string(windowID));
}

void WindowRepository::clearSuppressions(Pid pid) {
  bool cleared = false;
  {
    std::lock_guard lock(cacheLock_);
    cleared = suppressedWindowIDs_.erase(pid) > 0;
  }
  if (cleared) Logger::debug("Cleared suppressions", pidDetail(pid));
}

void WindowRepository::removeAll(Pid pid) {
  std::lock_guard lock(cacheLock_);
  entries_.erase(pid);
  suppressedWindowIDs_.erase(pid);
}

// Unlike removeAll, this keeps the suppressions.
void WindowRepository::clear() {
  std::lock_guard lock(cacheLock_);
  entries_.clear();
}

CapturedWindowSet WindowRepository::purify(Pid pid, const Validator& isValid) {
  // Works on a copy: the lock is free while isValid runs.
  const CapturedWindowSet checked = snapshot(pid);
  if (checked.empty()) return {};
  Logger::debug("Purify checking", pidDetail(pid) + ", cached=" + std::to_string(checked.size()));

  // These tests talk to the window's process and may take seconds, so the lock stays free.
  std::unordered_map<WindowID, lumora::platform::Element> invalid;
  for (const CapturedWindow& window : checked) {
    // try_emplace keeps the first element tested for an id.
    if (!isValid(window.axElement())) invalid.try_emplace(window.id(), window.axElement());
  }

  std::vector<WindowID> purged;
  CapturedWindowSet remaining;
  {
    std::lock_guard lock(cacheLock_);
    for (const auto& [id, element] : invalid) {
      const CapturedWindow* current = findLocked(pid, id);
      // A record is removed only if it still holds the element that failed; a record replaced by a
      // store during the test, same id but a new element, survives.
      if (current && current->axElement() == element) {
        removeEntryLocked(pid, id);
        purged.push_back(id);
      }
    }
    if (const auto entry = entries_.find(pid); entry != entries_.end()) remaining = entry->second;
  }
  if (!purged.empty()) {
    Logger::debug("Purging invalid windows",
                  pidDetail(pid) + ", count=" + std::to_string(purged.size()) + ", ids=" + idList(purged));
  }
  return remaining;
}

// A null image is ignored, and an id in no entry is dropped silently; the first pid whose set
// holds the id gets the image.
void WindowRepository::storePreview(lumora::platform::Image image, WindowID windowID) {
  if (!image) return;
  std::lock_guard lock(cacheLock_);
  const WallTime at = now();
  for (auto& [pid, windows] : entries_) {
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [windowID](const CapturedWindow& window) { return window.id() == windowID; });
    if (found == windows.end()) continue;
    // The record is extracted, changed and reinserted rather than edited in place.
    auto node = windows.extract(found);
    node.value().setPreview(std::move(image), at);
    windows.insert(std::move(node));
    return;
  }
}

void WindowRepository::purgeExpiredPreviews() {
  const double maxAge = previewCacheDuration();
  std::lock_guard lock(cacheLock_);
  const WallTime at = now();
  for (auto& [pid, windows] : entries_) {
    std::vector<CapturedWindow> expired;
    for (auto it = windows.begin(); it != windows.end();) {
      const std::optional<double> age = previewAge(*it, at);
      // Expired records are erased and collected, then reinserted after the scan, so insertions
      // never disturb the iteration; the record stays while its image goes.
      if (age && *age > maxAge) {
        expired.push_back(*it);
        expired.back().clearPreview();
        it = windows.erase(it);
      } else {
        ++it;
      }
    }
    for (CapturedWindow& window : expired) windows.insert(std::move(window));
  }
}

bool WindowRepository::sameVisibleState(const CapturedWindow& a, const CapturedWindow& b) {
  // The image and the interaction time are left out.
  return a.title() == b.title() && a.isMinimized() == b.isMinimized() && a.isFullscreen() == b.isFullscreen() &&
         a.isOwnerHidden() == b.isOwnerHidden() && a.bounds() == b.bounds();
}

// Example: old {1, 2} and new {2', 3} give added 3, removed 1, and 2' as modified if its visible
// state differs from 2. Every record of `now` whose id is new is added, duplicates included;
// removal and modification are judged once per id, against the first record of that id.
ChangeReport WindowRepository::computeChangeReport(const CapturedWindowSet& old, const CapturedWindowSet& now) {
  const IDIndex oldByID(old);
  const IDIndex newByID(now);
  ChangeReport report;
  for (const CapturedWindow& window : now) {
    if (!oldByID.find(window.id())) report.added.insert(window);
  }
  for (const CapturedWindow* before : oldByID.records()) {
    const CapturedWindow* after = newByID.find(before->id());
    if (!after) {
      report.removed.insert(before->id());
    } else if (!sameVisibleState(*before, *after)) {
      report.modified.insert(*after);
    }
  }
  return report;
}

std::vector<CapturedWindow> WindowRepository::withOwnerHidden(const CapturedWindowSet& windows, bool hidden) {
  // Works on copies; the input set is unchanged.
  std::vector<CapturedWindow> copies(windows.begin(), windows.end());
  for (CapturedWindow& window : copies) window.setOwnerHidden(hidden);
  return copies;
}

CapturedWindowSet WindowRepository::snapshot(Pid pid) const {
  std::lock_guard lock(cacheLock_);
  const auto entry = entries_.find(pid);
  return entry == entries_.end() ? CapturedWindowSet() : entry->second;
}

const CapturedWindow* WindowRepository::findLocked(WindowID windowID) const {
  // The first pid in the map's iteration order whose set holds the id wins.
  for (const auto& [pid, windows] : entries_) {
    if (const CapturedWindow* window = findLocked(pid, windowID)) return window;
  }
  return nullptr;
}

const CapturedWindow* WindowRepository::findLocked(Pid pid, WindowID windowID) const {
  const auto entry = entries_.find(pid);
  if (entry == entries_.end()) return nullptr;
  const auto found = std::find_if(entry->second.begin(), entry->second.end(),
                                  [windowID](const CapturedWindow& window) { return window.id() == windowID; });
  return found == entry->second.end() ? nullptr : &*found;
}

void WindowRepository::removeEntryLocked(Pid pid, WindowID windowID) {
  const auto entry = entries_.find(pid);
  if (entry == entries_.end()) return;
  // Erases every record with the id, duplicates included.
  std::erase_if(entry->second, [windowID](const CapturedWindow& window) { return window.id() == windowID; });
}

}  // namespace vitrail
