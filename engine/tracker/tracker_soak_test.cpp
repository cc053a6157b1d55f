// The seeded walk through a desktop's life (testing/soak_driver.h), short enough for every run:
// in virtual time with hangs and wakes, and on real threads for the thread sanitizer. Longer walks
// run through tools/tracker-soak.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

#include "engine/tracker/testing/event_ledger.h"
#include "engine/tracker/testing/fresh_permissions.h"
#include "engine/tracker/testing/soak_driver.h"
#include "engine/tracker/testing/tracker_soak.h"
#include "engine/tracker/window_tracker.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/production_runtime.h"

namespace vitrail {
namespace {

using lumora::runtime::seconds;

class TrackerSoakTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(TrackerSoakTest, TheStoreStaysConsistent) {
  const testing::SoakResult result = testing::runTrackerSoak(GetParam(), 500);
  if (result.failure) {
    const auto& failure = *result.failure;
    ADD_FAILURE() << "seed " << GetParam() << ", step " << failure.step << " (" << failure.after
                  << "): " << ::testing::PrintToString(failure.findings) << "\nsteps before: "
                  << ::testing::PrintToString(failure.recentSteps);
  }
  std::cout << "seed " << GetParam() << ": windows appeared / disappeared " << result.counts << "\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, TrackerSoakTest, ::testing::Values(1U, 2U, 3U, 4U, 5U, 42U));

// The same walk on real threads, for the thread sanitizer: the tracker's queues, the pool, the
// watchers' queue and the main loop all run at once. Shorter pauses, and neither hangs nor wakes,
// whose waits would be real.
TEST(TrackerSoakProductionTest, TheStoreStaysConsistentOnRealThreads) {
  lumora::runtime::ProductionRuntime runtime(lumora::runtime::ProductionRuntime::Options{4});
  lumora::runtime::ScopedRuntime runtimeScope(runtime);
  lumora::platform::sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope(desktop);
  testing::resetPermissions();
  {
    auto tracker = WindowTracker::create();
    testing::EventLedger ledger;
    auto ledgerSubscription = tracker->events().subscribe([&](const WindowEvent& event) { ledger.record(event); });
    const auto run = [&](double s) { runtime.runMainLoopFor(seconds(s)); };
    testing::SoakDriver driver(desktop, *tracker, 7, /*virtualTime=*/false, [&](double s) { run(s / 5); });
    tracker->startTracking();
    run(0.05);
    for (int i = 0; i < 80; ++i) {
      const std::string done = driver.step();
      ASSERT_THAT(driver.violations(/*settled=*/false), ::testing::IsEmpty()) << "step " << i << ": " << done;
    }
    run(1.0);
    EXPECT_THAT(driver.violations(), ::testing::IsEmpty());
    tracker->stopTracking();
    run(0.5);
    EXPECT_THAT(ledger.faults(), ::testing::IsEmpty());
    std::cout << "windows appeared / disappeared " << ledger.counts() << "\n";
  }
  testing::resetPermissions();
}

}  // namespace
}  // namespace vitrail
