#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/model/captured_window.h"
#include "engine/model/change_report.h"
#include "engine/model/identifiers.h"
#include "platform/element.h"
#include "platform/image.h"
#include "platform/workspace.h"
#include "runtime/shared_snapshot.h"
#include "runtime/task.h"

namespace vitrail {

// The engine's store of tracked windows: per process, the set of records the engine believes
// exist, with each window's most recent image on its record.
//
// Called from the main thread, the tracker's tasks and the accessibility queues in parallel. One
// non-recursive lock guards the records and the suppressions; it is never held across a call into
// another component: validity tests, application lookups and log lines all happen outside it.
class WindowRepository final {
 public:
  static constexpr double defaultPreviewCacheDuration = 30.0;

  using Mutation = std::function<void(CapturedWindowSet&)>;
  // A record replaced by updateWindow: the new record, and whether it differs from the one it
  // replaced in what a change report compares.
  struct WindowUpdate {
    CapturedWindow window;
    bool modified = false;
  };
  using Validator = std::function<bool(const lumora::platform::Element&)>;

  WindowRepository() = default;
  WindowRepository(const WindowRepository&) = delete;
  WindowRepository& operator=(const WindowRepository&) = delete;

  // Seconds an image stays fresh, inclusive.
  double previewCacheDuration() const { return previewCacheDuration_.load(std::memory_order_relaxed); }
  void setPreviewCacheDuration(double seconds) { previewCacheDuration_.store(seconds, std::memory_order_relaxed); }
  // Processes whose discoveries are not merged.
  std::unordered_set<Pid> ignoredPIDs() const { return *ignoredPIDs_.load(); }
  void setIgnoredPIDs(std::unordered_set<Pid> pids);

  // Queries.
  std::vector<CapturedWindow> readCache(Pid pid) const;
  // Most recently interacted with first.
  std::vector<CapturedWindow> readAllCache() const;
  std::vector<CapturedWindow> readCacheForBundleID(std::string_view bundleID) const;
  std::optional<CapturedWindow> readCacheForWindowID(WindowID windowID) const;
  // The running, still regular applications of the processes that have an entry.
  std::vector<lumora::platform::RunningApplicationPtr> trackedApplications() const;
  bool isSuppressed(WindowID windowID, Pid pid) const;
  // Whatever its age; null when the window or its image is unknown.
  lumora::platform::Image fetchPreview(WindowID windowID) const;
  std::unordered_set<WindowID> windowIDsWithFreshPreviews(Pid pid) const;
  std::unordered_set<WindowID> windowIDsWithFreshPreviews() const;

  // The same queries for callers in concurrent tasks; each runs when awaited.
  lumora::runtime::Task<CapturedWindowSet> fetch(Pid pid) const;
  lumora::runtime::Task<std::optional<CapturedWindow>> fetchForWindowID(WindowID windowID) const;
  lumora::runtime::Task<std::vector<CapturedWindow>> fetchAll() const;
  lumora::runtime::Task<std::vector<CapturedWindow>> fetchForBundleID(std::string bundleID) const;

  // Changes.
  void registerPID(Pid pid);
  // Merges a discovery: never drops a stored window, never adds a suppressed one, and keeps a
  // stored image for a rediscovered window that arrives without one.
  ChangeReport store(Pid pid, const CapturedWindowSet& windows);
  // Runs `mutation` on a copy of the process's set under the lock and stores what it produces.
  ChangeReport modify(Pid pid, const Mutation& mutation);
  void updateCache(Pid pid, const Mutation& mutation);
  // What modify() does for a mutation that replaces one record by its changed copy, without
  // copying the set: the record `find` picks in the process's set (its end: none) becomes
  // `change(record)`, called at most once. The process gets an entry when it had none. None when
  // nothing was picked.
  template <class Find, class Change>
  std::optional<WindowUpdate> updateWindow(Pid pid, const Find& find, Change change);
  void removeEntry(Pid pid, WindowID windowID);
  // Keeps a window the engine closed from being brought back by a discovery that still lists it.
  void suppress(WindowID windowID, Pid pid);
  void clearSuppressions(Pid pid);
  void removeAll(Pid pid);
  // Empties the records; suppressions stay.
  void clear();
  // Drops the process's records whose element fails `isValid` and returns what remains. The
  // tests run outside the lock; a record whose element was replaced meanwhile is kept.
  CapturedWindowSet purify(Pid pid, const Validator& isValid);
  // Puts the image on the first record with this id, stamped now; a null image stores nothing.
  void storePreview(lumora::platform::Image image, WindowID windowID);
  void purgeExpiredPreviews();

  static ChangeReport computeChangeReport(const CapturedWindowSet& old, const CapturedWindowSet& now);
  // Whether a change report sees no change from `a` to `b`: title, minimized, full screen, owner
  // hidden and bounds are all equal.
  static bool sameVisibleState(const CapturedWindow& a, const CapturedWindow& b);
  static std::vector<CapturedWindow> withOwnerHidden(const CapturedWindowSet& windows, bool hidden);

 private:
  // A copy of the process's set; empty when it has no entry.
  CapturedWindowSet snapshot(Pid pid) const;
  // Lock held by the caller. The first record with the id, across every process or in one.
  const CapturedWindow* findLocked(WindowID windowID) const;
  const CapturedWindow* findLocked(Pid pid, WindowID windowID) const;
  void removeEntryLocked(Pid pid, WindowID windowID);

  std::atomic<double> previewCacheDuration_{defaultPreviewCacheDuration};
  std::unordered_map<Pid, CapturedWindowSet> entries_;
  mutable std::mutex cacheLock_;
  lumora::runtime::SharedSnapshot<std::unordered_set<Pid>> ignoredPIDs_{
      std::make_shared<const std::unordered_set<Pid>>()};
  std::unordered_map<Pid, std::unordered_set<WindowID>> suppressedWindowIDs_;
};

template <class Find, class Change>
std::optional<WindowRepository::WindowUpdate> WindowRepository::updateWindow(Pid pid, const Find& find, Change change) {
  std::lock_guard lock(cacheLock_);
  CapturedWindowSet& windows = entries_[pid];
  const auto match = find(std::as_const(windows));
  if (match == windows.end()) return std::nullopt;
  WindowUpdate update{change(*match)};
  update.modified = !sameVisibleState(*match, update.window);
  // Overwritten in its own node, reusing the record's storage.
  auto node = windows.extract(match);
  node.value() = update.window;
  windows.insert(std::move(node));
  return update;
}

}  // namespace vitrail
