#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "engine/model/identifiers.h"
#include "engine/watchers/accessibility_event.h"
#include "runtime/clock.h"
#include "runtime/executor.h"

namespace vitrail {

inline constexpr const char* kObserverWorkQueueLabel = "com.vitrail.axObserverWork";

// The serial queue on which every accessibility watcher of the process coalesces its
// notifications, with the delayed work waiting there under its coalescing key: one kind of
// notification of one process. The pending items are touched only by work running on the queue,
// which is what lets them go without a lock.
//
// Made on first use from the current runtime and kept by the watchers that use it; once none is
// left the next watcher makes a fresh one, so a runtime that goes away (as a test's does) leaves
// no queue of its own behind.
class ObserverWorkQueue : public std::enable_shared_from_this<ObserverWorkQueue> {
 public:
  struct Key {
    Pid pid = 0;
    AccessibilityEvent::Kind kind = AccessibilityEvent::Kind::windowCreated;
  };

  static std::shared_ptr<ObserverWorkQueue> shared();

  explicit ObserverWorkQueue(std::shared_ptr<lumora::runtime::SerialQueue> queue);
  ObserverWorkQueue(const ObserverWorkQueue&) = delete;
  ObserverWorkQueue& operator=(const ObserverWorkQueue&) = delete;

  // From any thread.
  void post(std::function<void()> fn);
  void post(lumora::runtime::WorkItemHandle item);
  // On the queue only: cancels the item pending under `key`, if any, and schedules `item` in its
  // place `delay` from now. The item calls started(key) first thing when it runs.
  void replacePending(Key key, lumora::runtime::Duration delay, lumora::runtime::WorkItemHandle item);
  // On the queue only, from the item pending under `key`: the key is free again.
  void started(Key key);
  // From any thread: later, on the queue, cancels and forgets every item of the process.
  void cancelPending(Pid pid);
  // On the queue only: how many items wait.
  std::size_t pendingCount() const;

 private:
  static std::uint64_t slotOf(Key key);
  static Pid pidOf(std::uint64_t slot);

  std::shared_ptr<lumora::runtime::SerialQueue> queue_;
  // A process's slots stay while it is watched, so that a notification costs no entry of its own;
  // an empty handle is a free key.
  std::unordered_map<std::uint64_t, lumora::runtime::WorkItemHandle> pendingWorkItems_;
};

}  // namespace vitrail
