/*
 * Checks that manipulationQueue returns the same labelled queue while a reference is held, and
 * that a later runtime still gets a working queue.
 */
#include "engine/actions/manipulation_queue.h"

#include <gtest/gtest.h>

#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

using lumora::runtime::ScopedRuntime;
using lumora::runtime::VirtualRuntime;

TEST(ManipulationQueueTest, IsOneLabelledQueueWhileAnyoneHoldsIt) {
  VirtualRuntime runtime;
  ScopedRuntime scope(runtime);

  const auto held = manipulationQueue();
  EXPECT_EQ(manipulationQueue(), held);
  EXPECT_EQ(held->label(), kManipulationQueueLabel);
}

// Each round's runtime is destroyed at the end of its iteration. Work posted in round 1 must still
// run, drained by the new runtime's runUntilIdle.
TEST(ManipulationQueueTest, BelongsToTheRuntimeInUseAfterTheFormerOneWent) {
  bool ran = false;
  for (int round = 0; round < 2; ++round) {
    VirtualRuntime runtime;
    ScopedRuntime scope(runtime);
    ran = false;
    manipulationQueue()->post([&] { ran = true; });
    runtime.runUntilIdle();
    EXPECT_TRUE(ran) << "round " << round;
  }
}

}  // namespace
}  // namespace vitrail
