/*
 * Keeps one serial discovery queue per runtime, made lazily by that runtime and shared by every
 * caller.
 */
#include "engine/discovery/discovery_queue.h"

#include "runtime/shared_per_runtime.h"

namespace vitrail {

std::shared_ptr<lumora::runtime::SerialQueue> discoveryQueue() {
  static lumora::runtime::SharedPerRuntime<lumora::runtime::SerialQueue> slot;
  return slot.get([](lumora::runtime::Runtime& runtime) { return runtime.makeSerialQueue(kDiscoveryQueueLabel); });
}

}  // namespace vitrail
