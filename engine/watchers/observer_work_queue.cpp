/*
 * Holds one serial queue per runtime for the accessibility watchers, plus the delayed item last
 * scheduled under each process-and-kind key, so a newer notification cancels an older one still
 * waiting. replacePending, started and pendingCount touch the map directly and must run on that
 * queue. cancelPending may be called from elsewhere and hops onto the queue first.
 */
#include "engine/watchers/observer_work_queue.h"

#include <cassert>
#include <utility>

#include "runtime/shared_per_runtime.h"

namespace vitrail {

namespace runtime = lumora::runtime;

std::shared_ptr<ObserverWorkQueue> ObserverWorkQueue::shared() {
  static runtime::SharedPerRuntime<ObserverWorkQueue> slot;
  return slot.get([](runtime::Runtime& runtime) {
    return std::make_shared<ObserverWorkQueue>(runtime.makeSerialQueue(kObserverWorkQueueLabel));
  });
}

ObserverWorkQueue::ObserverWorkQueue(std::shared_ptr<runtime::SerialQueue> queue) : queue_(std::move(queue)) {}

std::uint64_t ObserverWorkQueue::slotOf(Key key) {
  // Packs the pid's 32 bits above the kind's low 8 bits, so pid 5 with kind value 3 gives 1283.
  // pidOf recovers the pid only while the kind fits in 8 bits.
  return (std::uint64_t{static_cast<std::uint32_t>(key.pid)} << 8) | static_cast<std::uint64_t>(key.kind);
}

Pid ObserverWorkQueue::pidOf(std::uint64_t slot) { return static_cast<Pid>(static_cast<std::uint32_t>(slot >> 8)); }

void ObserverWorkQueue::post(std::function<void()> fn) { queue_->post(std::move(fn)); }

void ObserverWorkQueue::post(runtime::WorkItemHandle item) { queue_->postItem(std::move(item)); }

void ObserverWorkQueue::replacePending(Key key, runtime::Duration delay, runtime::WorkItemHandle item) {
  assert(queue_->isCurrent());
  // operator[] inserts an empty handle for a new key, and the slot stays after started frees it.
  runtime::WorkItemHandle& slot = pendingWorkItems_[slotOf(key)];
  if (slot) slot->cancel();
  // The handle is copied into the slot before it is moved into the queue; the other order would
  // store an empty handle.
  slot = item;
  queue_->postItem(std::move(item), delay);
}

void ObserverWorkQueue::started(Key key) {
  assert(queue_->isCurrent());
  // Nothing replaces a running item: a newer one would have cancelled it before it started.
  if (auto found = pendingWorkItems_.find(slotOf(key)); found != pendingWorkItems_.end()) found->second.reset();
}

void ObserverWorkQueue::cancelPending(Pid pid) {
  // Held weakly: the posted work must not keep a queue that nobody uses any more.
  queue_->post([weak = weak_from_this(), pid] {
    auto self = weak.lock();
    if (!self) return;
    std::erase_if(self->pendingWorkItems_, [pid](const auto& entry) {
      if (pidOf(entry.first) != pid) return false;
      if (entry.second) entry.second->cancel();
      return true;
    });
  });
}

std::size_t ObserverWorkQueue::pendingCount() const {
  assert(queue_->isCurrent());
  std::size_t count = 0;
  // Freed slots stay in the map with empty handles, so only the non-empty ones count.
  for (const auto& [slot, item] : pendingWorkItems_) count += item ? 1U : 0U;
  return count;
}

}  // namespace vitrail
