/*
 * Tests the timer in virtual time: ticks land at each whole interval, stop() ends them whether
 * called from outside or from inside a tick, and destroying the timer leaves no queued work.
 */
#include "runtime/repeating_timer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/virtual_runtime.h"

namespace lumora::runtime {
namespace {

using ::testing::ElementsAre;

class RepeatingTimerTest : public ::testing::Test {
 protected:
  std::function<void()> record(std::string name) {
    return [this, name] { log.push_back(name + "@" + std::to_string(toSeconds(rt.now())).substr(0, 3)); };
  }
  VirtualRuntime rt;
  std::vector<std::string> log;
};

TEST_F(RepeatingTimerTest, TicksEveryIntervalUntilStopped) {
  RepeatingTimer timer(rt.main(), seconds(1), record("tick"));
  // Ticks run at 1, 2 and 3 seconds; the one due at 4 is still pending when stop() cancels it.
  rt.advanceBy(seconds(3.5));
  timer.stop();
  rt.advanceBy(seconds(3));
  EXPECT_THAT(log, ElementsAre("tick@1.0", "tick@2.0", "tick@3.0"));
  EXPECT_FALSE(timer.isRunning());
}

TEST_F(RepeatingTimerTest, StoppedFromItsOwnTickTicksNoMore) {
  RepeatingTimer timer;
  // The timer is move-assigned after construction so the lambda can reach the timer that is
  // running it.
  timer = RepeatingTimer(rt.main(), seconds(1), [&] {
    log.push_back("tick");
    timer.stop();
  });
  rt.advanceBy(seconds(5));
  EXPECT_THAT(log, ElementsAre("tick"));
}

TEST_F(RepeatingTimerTest, DestroyedTimerLeavesNothingBehind) {
  { RepeatingTimer timer(rt.main(), seconds(1), record("tick")); }
  rt.advanceBy(seconds(2));
  EXPECT_TRUE(log.empty());
  // Destruction cancelled the pending tick, so nothing is left queued.
  EXPECT_FALSE(rt.hasPendingWork());
}

}  // namespace
}  // namespace lumora::runtime
