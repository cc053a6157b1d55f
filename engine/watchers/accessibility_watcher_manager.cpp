#include "engine/watchers/accessibility_watcher_manager.h"

#include <utility>
#include <vector>

namespace vitrail {

AccessibilityWatcherManager::AccessibilityWatcherManager(Forward forward)
    : output_(std::make_shared<Output>(std::move(forward))) {}

void AccessibilityWatcherManager::Output::send(const Event& event) {
  if (forward) forward(event);
  subject.send(event);
}

AccessibilityWatcherManager::~AccessibilityWatcherManager() { unwatchAll(); }

// Making a watcher talks to the process, so it happens outside the lock; an empty slot marks the
// process as being started meanwhile, so that a second call makes no second watcher and an unwatch
// in between wins.
bool AccessibilityWatcherManager::watch(Pid pid) {
  {
    std::lock_guard lock(mutex_);
    if (!watchers_.try_emplace(pid).second) return true;
  }
  // The watcher forwards its events for as long as it lives, and only the manager keeps it.
  std::shared_ptr<AccessibilityWatcher> watcher = AccessibilityWatcher::create(
      pid, [weakOutput = std::weak_ptr(output_), pid](const AccessibilityEvent& event) {
        if (auto output = weakOutput.lock()) output->send(Event{pid, event});
      });
  std::lock_guard lock(mutex_);
  const auto slot = watchers_.find(pid);
  const bool stillWanted = slot != watchers_.end() && slot->second == nullptr;
  if (!watcher || !stillWanted) {
    if (stillWanted) watchers_.erase(slot);
    // What this call made, if anything, stops as it goes, after the lock is released.
    return false;
  }
  slot->second = std::move(watcher);
  return true;
}

void AccessibilityWatcherManager::unwatch(Pid pid) {
  std::shared_ptr<AccessibilityWatcher> removed;
  {
    std::lock_guard lock(mutex_);
    removed = takeLocked(pid);
  }
  if (removed) removed->stopWatching();
}

void AccessibilityWatcherManager::unwatchAll() {
  std::unordered_map<Pid, std::shared_ptr<AccessibilityWatcher>> watchers;
  {
    std::lock_guard lock(mutex_);
    watchers.swap(watchers_);
  }
  for (auto& [pid, watcher] : watchers) {
    if (watcher) watcher->stopWatching();
  }
}

void AccessibilityWatcherManager::resetAll() {
  std::vector<Pid> pids;
  {
    std::lock_guard lock(mutex_);
    pids.reserve(watchers_.size());
    for (const auto& [pid, watcher] : watchers_) {
      if (watcher) pids.push_back(pid);
    }
  }
  // Re-creating an observer talks to the process, so each one is made outside the lock; the
  // watcher keeps forwarding across the reset.
  for (Pid pid : pids) {
    std::shared_ptr<AccessibilityWatcher> watcher;
    {
      std::lock_guard lock(mutex_);
      auto it = watchers_.find(pid);
      if (it == watchers_.end() || !it->second) continue;
      watcher = it->second;
    }
    if (watcher->reset()) continue;
    std::shared_ptr<AccessibilityWatcher> removed;
    {
      std::lock_guard lock(mutex_);
      // Unwatched (and maybe watched anew) meanwhile: the current watcher is not this one's to drop.
      auto it = watchers_.find(pid);
      if (it != watchers_.end() && it->second == watcher) removed = takeLocked(pid);
    }
    if (removed) removed->stopWatching();
  }
}

bool AccessibilityWatcherManager::isWatching(Pid pid) const {
  std::lock_guard lock(mutex_);
  const auto found = watchers_.find(pid);
  return found != watchers_.end() && found->second != nullptr;
}

std::shared_ptr<AccessibilityWatcher> AccessibilityWatcherManager::takeLocked(Pid pid) {
  std::shared_ptr<AccessibilityWatcher> removed;
  if (auto watcher = watchers_.find(pid); watcher != watchers_.end()) {
    removed = std::move(watcher->second);
    watchers_.erase(watcher);
  }
  return removed;
}

}  // namespace vitrail
