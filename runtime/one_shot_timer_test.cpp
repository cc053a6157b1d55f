/*
 * Checks restart, cancel and destruction of OneShotTimer on a virtual runtime whose clock moves
 * only through advanceBy.
 */
#include "runtime/one_shot_timer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/virtual_runtime.h"

namespace lumora::runtime {
namespace {

using ::testing::ElementsAre;

class OneShotTimerTest : public ::testing::Test {
 protected:
  std::function<void()> record(std::string name) {
    return [this, name] { log.push_back(name + "@" + std::to_string(toSeconds(rt.now())).substr(0, 3)); };
  }
  VirtualRuntime rt;
  std::vector<std::string> log;
};

TEST_F(OneShotTimerTest, RestartReplacesThePendingCall) {
  OneShotTimer hover(rt.main());
  hover.start(seconds(0.4), record("first"));
  rt.advanceBy(seconds(0.2));
  hover.start(seconds(0.4), record("second"));
  EXPECT_TRUE(hover.isPending());
  rt.advanceBy(seconds(1));
  // Restarted at 0.2 with 0.4 more, the second call fires at 0.6; the first, due at 0.4, was
  // cancelled by the restart.
  EXPECT_THAT(log, ElementsAre("second@0.6"));
  EXPECT_FALSE(hover.isPending());
}

TEST_F(OneShotTimerTest, CancelledOrDestroyedNeverFires) {
  OneShotTimer cancelled(rt.main());
  cancelled.start(seconds(1), record("cancelled"));
  cancelled.cancel();
  { OneShotTimer(rt.main()).start(seconds(1), record("destroyed")); }
  rt.advanceBy(seconds(2));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(cancelled.isPending());
}

}  // namespace
}  // namespace lumora::runtime
