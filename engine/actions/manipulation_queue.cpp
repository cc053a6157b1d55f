/*
 * Hands out the shared manipulation queue, making one from the current runtime through a
 * SharedPerRuntime slot when none is held.
 */
#include "engine/actions/manipulation_queue.h"

#include "runtime/shared_per_runtime.h"

namespace vitrail {

std::shared_ptr<lumora::runtime::SerialQueue> manipulationQueue() {
  static lumora::runtime::SharedPerRuntime<lumora::runtime::SerialQueue> slot;
  return slot.get([](lumora::runtime::Runtime& runtime) { return runtime.makeSerialQueue(kManipulationQueueLabel); });
}

}  // namespace vitrail
