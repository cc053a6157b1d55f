#include "engine/watchers/observer_work_queue.h"

#include <cassert>

#include "runtime/shared_per_runtime.h"

namespace vitrail {

std::shared_ptr<ObserverWorkQueue> ObserverWorkQueue::shared() {
  static lumora::runtime::SharedPerRuntime<ObserverWorkQueue> slot;
  return slot.get([](lumora::runtime::Runtime& runtime) {
    return std::make_shared<ObserverWorkQueue>(runtime.makeSerialQueue(kObserverWorkQueueLabel));
  });
}

ObserverWorkQueue::ObserverWorkQueue(std::shared_ptr<lumora::runtime::SerialQueue> queue) : queue_(std::move(queue)) {}

void ObserverWorkQueue::post(std::function<void()> fn) { queue_->post(std::move(fn)); }

void ObserverWorkQueue::replacePending(const std::string& key, lumora::runtime::Duration delay,
                                       std::function<void()> fn) {
  assert(queue_->isCurrent());
  lumora::runtime::WorkItemHandle& slotForKey = pendingWorkItems_[key];
  if (slotForKey) slotForKey->cancel();
  // The item holds the queue weakly: the map holds the item, and a queue nobody uses any more must
  // be free to go.
  slotForKey = std::make_shared<lumora::runtime::WorkItem>([weak = weak_from_this(), key, fn = std::move(fn)] {
    auto self = weak.lock();
    if (!self) return;
    self->pendingWorkItems_.erase(key);
    fn();
  });
  queue_->postItem(slotForKey, delay);
}

void ObserverWorkQueue::cancelPending(std::string prefix) {
  queue_->post([weak = weak_from_this(), prefix = std::move(prefix)] {
    auto self = weak.lock();
    if (!self) return;
    std::erase_if(self->pendingWorkItems_, [&](const auto& entry) {
      if (!entry.first.starts_with(prefix)) return false;
      entry.second->cancel();
      return true;
    });
  });
}

std::size_t ObserverWorkQueue::pendingCount() const {
  assert(queue_->isCurrent());
  return pendingWorkItems_.size();
}

}  // namespace vitrail
