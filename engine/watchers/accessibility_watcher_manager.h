#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "engine/model/identifiers.h"
#include "engine/watchers/accessibility_event.h"
#include "engine/watchers/accessibility_watcher.h"
#include "runtime/subject.h"

namespace vitrail {

// One accessibility watcher per watched process, with the events of all of them merged into one
// stream of (process, event) pairs. The pairs are sent synchronously from the watchers' work
// queue, one at a time. Thread-safe.
class AccessibilityWatcherManager {
 public:
  using Event = std::pair<Pid, AccessibilityEvent>;
  // Told of each pair as it is sent, before the subscribers of events().
  using Forward = std::function<void(const Event&)>;

  // `forward` is for the owner that takes every pair: it does without a subscription.
  explicit AccessibilityWatcherManager(Forward forward = {});
  // Stops every watcher.
  ~AccessibilityWatcherManager();
  AccessibilityWatcherManager(const AccessibilityWatcherManager&) = delete;
  AccessibilityWatcherManager& operator=(const AccessibilityWatcherManager&) = delete;

  lumora::runtime::Subject<Event>& events() { return output_->subject; }

  // True when the process is watched, now or already (or being started by another call); false
  // when it cannot be observed, or was unwatched while its watcher was being made.
  bool watch(Pid pid);
  void unwatch(Pid pid);
  void unwatchAll();
  // Gives every watcher a new observer; a watcher whose observer cannot be made again is dropped.
  void resetAll();
  bool isWatching(Pid pid) const;

 private:
  // With mutex_ held: takes the process's watcher out, to be stopped after the lock is released
  // (stopping a watcher talks to the process).
  std::shared_ptr<AccessibilityWatcher> takeLocked(Pid pid);

  // Where the pairs go. Shared so that a delivery in flight on the work queue can tell that the
  // manager is gone.
  struct Output {
    Forward forward;
    lumora::runtime::Subject<Event> subject;

    void send(const Event& event);
  };

  // Null while the process's watcher is being made. Each forwards its events to output_.
  std::unordered_map<Pid, std::shared_ptr<AccessibilityWatcher>> watchers_;
  const std::shared_ptr<Output> output_;
  mutable std::mutex mutex_;
};

}  // namespace vitrail
