#include "engine/watchers/accessibility_watcher_manager.h"

#include <vector>

namespace vitrail {

AccessibilityWatcherManager::AccessibilityWatcherManager()
    : eventSubject_(std::make_shared<lumora::runtime::Subject<Event>>()) {}

AccessibilityWatcherManager::~AccessibilityWatcherManager() { unwatchAll(); }

// The lock is held while a watcher is made and started, so that two calls for one process make
// one watcher. That calls into the accessibility interface, never back into the manager.
bool AccessibilityWatcherManager::watch(Pid pid) {
  std::lock_guard lock(mutex_);
  if (watchers_.contains(pid)) return true;
  std::shared_ptr<AccessibilityWatcher> watcher = AccessibilityWatcher::create(pid);
  if (!watcher) return false;
  subscriptions_[pid] = watcher->events().subscribe(
      [weakSubject = std::weak_ptr(eventSubject_), pid](const AccessibilityEvent& event) {
        if (auto subject = weakSubject.lock()) subject->send(Event{pid, event});
      });
  watchers_[pid] = std::move(watcher);
  return true;
}

void AccessibilityWatcherManager::unwatch(Pid pid) {
  std::lock_guard lock(mutex_);
  removeLocked(pid);
}

void AccessibilityWatcherManager::unwatchAll() {
  std::lock_guard lock(mutex_);
  subscriptions_.clear();
  for (auto& [pid, watcher] : watchers_) watcher->stopWatching();
  watchers_.clear();
}

void AccessibilityWatcherManager::resetAll() {
  std::vector<Pid> pids;
  {
    std::lock_guard lock(mutex_);
    pids.reserve(watchers_.size());
    for (const auto& [pid, watcher] : watchers_) pids.push_back(pid);
  }
  // Re-creating an observer talks to the process, so each one is made outside the lock; the
  // watcher keeps its subscription across the reset.
  for (Pid pid : pids) {
    std::shared_ptr<AccessibilityWatcher> watcher;
    {
      std::lock_guard lock(mutex_);
      auto it = watchers_.find(pid);
      if (it == watchers_.end()) continue;
      watcher = it->second;
    }
    if (watcher->reset()) continue;
    std::lock_guard lock(mutex_);
    // Unwatched (and maybe watched anew) meanwhile: the current watcher is not this one's to drop.
    auto it = watchers_.find(pid);
    if (it != watchers_.end() && it->second == watcher) removeLocked(pid);
  }
}

bool AccessibilityWatcherManager::isWatching(Pid pid) const {
  std::lock_guard lock(mutex_);
  return watchers_.contains(pid);
}

void AccessibilityWatcherManager::removeLocked(Pid pid) {
  subscriptions_.erase(pid);
  auto it = watchers_.find(pid);
  if (it == watchers_.end()) return;
  std::shared_ptr<AccessibilityWatcher> watcher = std::move(it->second);
  watchers_.erase(it);
  watcher->stopWatching();
}

}  // namespace vitrail
