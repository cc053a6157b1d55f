#include "engine/discovery/discovery_queue.h"

#include <mutex>

#include "runtime/runtime.h"

namespace vitrail {
namespace {

struct QueueSlot {
  std::mutex mutex;
  lumora::runtime::Runtime* runtime = nullptr;
  std::weak_ptr<lumora::runtime::SerialQueue> queue;
};

QueueSlot& slot() {
  static QueueSlot instance;
  return instance;
}

}  // namespace

std::shared_ptr<lumora::runtime::SerialQueue> discoveryQueue() {
  lumora::runtime::Runtime& runtime = lumora::runtime::current();
  QueueSlot& s = slot();
  std::lock_guard lock(s.mutex);
  std::shared_ptr<lumora::runtime::SerialQueue> queue = s.queue.lock();
  if (queue && s.runtime == &runtime) return queue;
  queue = runtime.makeSerialQueue(kDiscoveryQueueLabel);
  s.runtime = &runtime;
  s.queue = queue;
  return queue;
}

}  // namespace vitrail
