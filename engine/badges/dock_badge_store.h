#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/accessibility/ax_element.h"
#include "engine/model/identifiers.h"
#include "runtime/clock.h"

namespace vitrail {

// The badge text the Dock shows on each application's icon ("AXStatusLabel" of its Dock item),
// and the last one read per process.
//
// A process's Dock item is found by the application's localized name, which is what the Dock
// shows as the item's title. The Dock's application items are cached by title and the Dock's
// tree is walked again at most once per kRebuildThrottle, so that between rebuilds a badge read
// is one attribute read on a cached element.
//
// The refreshes make accessibility calls and run on one serial queue, one at a time; badge() and
// the other calls are safe from any thread. One lock guards every field; it is held during an
// accessibility call only while a rebuilt cache is filled.
class DockBadgeStore {
 public:
  static constexpr lumora::runtime::Duration kRebuildThrottle = lumora::runtime::seconds(2.0);
  static constexpr const char* kDockBundleID = "com.apple.dock";

  DockBadgeStore();
  DockBadgeStore(const DockBadgeStore&) = delete;
  DockBadgeStore& operator=(const DockBadgeStore&) = delete;

  std::optional<std::string> badge(Pid pid) const;
  void removeBadge(Pid pid);
  // Reads the process's badge now and stores it; true when the stored value changed. A process
  // that is not running or has no name changes nothing; one whose name the Dock does not show
  // has no badge.
  bool refresh(Pid pid);
  // Reads the badges of the processes against the cached Dock items (the cache is rebuilt only
  // when it is empty) and answers the processes whose stored value changed.
  std::set<Pid> refreshAll(const std::vector<Pid>& pids);
  // Forgets the Dock's items so that the next lookup walks the Dock again at once, throttle or not.
  void invalidateCache();

 private:
  std::optional<AXElement> cachedItem(const std::string& name) const;
  bool cacheIsEmpty() const;
  // Walks the Dock again unless it was walked less than kRebuildThrottle ago; leaves the cache as
  // it was when the Dock or its item list cannot be read.
  void rebuildCache();
  // Stores `label` (none: removes the entry); true when that changed the stored value.
  bool storeBadge(Pid pid, std::optional<std::string> label);
  // Reads the item's badge and stores it for the process.
  bool storeBadgeOf(Pid pid, const std::optional<AXElement>& item);

  std::map<Pid, std::string> badges_;
  mutable std::mutex lock_;
  std::unordered_map<std::string, AXElement> cachedDockElements_;
  // Absolute time in seconds; 0 until the first rebuild and after an invalidation.
  double lastRebuildTime_ = 0;
};

}  // namespace vitrail
