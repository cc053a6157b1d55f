#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/clock.h"
#include "runtime/executor.h"

namespace vitrail {

inline constexpr const char* kObserverWorkQueueLabel = "com.vitrail.axObserverWork";

// The serial queue on which every accessibility watcher of the process coalesces its
// notifications, with the delayed work waiting there under its coalescing key. The pending items
// are touched only by work running on the queue, which is what lets them go without a lock.
//
// Made on first use from the current runtime and kept by the watchers that use it; once none is
// left the next watcher makes a fresh one, so a runtime that goes away (as a test's does) leaves
// no queue of its own behind.
class ObserverWorkQueue : public std::enable_shared_from_this<ObserverWorkQueue> {
 public:
  static std::shared_ptr<ObserverWorkQueue> shared();

  explicit ObserverWorkQueue(std::shared_ptr<lumora::runtime::SerialQueue> queue);
  ObserverWorkQueue(const ObserverWorkQueue&) = delete;
  ObserverWorkQueue& operator=(const ObserverWorkQueue&) = delete;

  // From any thread.
  void post(std::function<void()> fn);
  // On the queue only: cancels the item pending under `key`, if any, and schedules `fn` in its
  // place `delay` from now. The key is free again once `fn` has started.
  void replacePending(const std::string& key, lumora::runtime::Duration delay, std::function<void()> fn);
  // From any thread: later, on the queue, cancels and forgets every item whose key starts with
  // `prefix`.
  void cancelPending(std::string prefix);
  // On the queue only: how many items wait.
  std::size_t pendingCount() const;

 private:
  std::shared_ptr<lumora::runtime::SerialQueue> queue_;
  std::unordered_map<std::string, lumora::runtime::WorkItemHandle> pendingWorkItems_;
};

}  // namespace vitrail
