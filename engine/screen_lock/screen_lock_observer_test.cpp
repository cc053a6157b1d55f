/*
 * Tests the screen lock observer against a simulated desktop under a virtual runtime. Each fixture
 * installs the runtime and the platform before it makes the observer, so the observer registers
 * with the simulated distributed center. A recorder collects every state the observer sends. The
 * tests post screensaver and lock notifications, run the runtime until idle so they are delivered,
 * then check the state, the recorded values and the captured log lines.
 */
#include "engine/screen_lock/screen_lock_observer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/logging/testing/log_capture.h"
#include "engine/watchers/testing/recorder.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/local_notification_center.h"
#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

using ::testing::ElementsAre;

// Members are built in declaration order, so both scopes exist before the observer registers. They
// are destroyed in reverse, so the observer removes its registrations while the simulated platform
// still exists.
class ScreenLockObserverTest : public ::testing::Test {
 protected:
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope{runtime};
  lumora::platform::sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope{desktop};
  testing::LogCapture log;
  ScreenLockObserver observer;
  testing::Recorder<bool> values{observer.events()};
};

TEST_F(ScreenLockObserverTest, UnlockedBeforeAnyNotification) {
  runtime.runUntilIdle();
  EXPECT_FALSE(observer.isLocked());
  EXPECT_TRUE(values.values().empty());
}

// Every notification sends its state, whether or not it changed, and the last one wins.
TEST_F(ScreenLockObserverTest, SendsTheStateOfEveryNotification) {
  desktop.startScreensaver();
  runtime.runUntilIdle();
  EXPECT_TRUE(observer.isLocked());

  desktop.lockScreen();
  // Both notifications are delivered in one run, and the screensaver stop comes last, so the state
  // reads unlocked although the screen stays locked.
  desktop.stopScreensaver();
  runtime.runUntilIdle();
  EXPECT_FALSE(observer.isLocked());

  desktop.unlockScreen();
  runtime.runUntilIdle();
  EXPECT_FALSE(observer.isLocked());
  // Four values arrive: true for the screensaver start, true for the lock, false for the stop, and
  // false again for the unlock, which is sent although the state did not change.
  EXPECT_THAT(values.values(), ElementsAre(true, true, false, false));
  EXPECT_THAT(log.lines(), ElementsAre("[DEBUG] ScreenLock: screensaver started", "[INFO] ScreenLock: screen locked",
                                       "[DEBUG] ScreenLock: screensaver stopped",
                                       "[INFO] ScreenLock: screen unlocked"));
}

TEST_F(ScreenLockObserverTest, DestructionRemovesTheRegistrations) {
  const std::size_t before = desktop.distributedCenterSim().observerCount();
  {
    ScreenLockObserver second;
    // Each observer adds four entries to the center's count, and destroying it brings the count
    // back.
    EXPECT_EQ(desktop.distributedCenterSim().observerCount(), before + 4);
  }
  EXPECT_EQ(desktop.distributedCenterSim().observerCount(), before);
}

}  // namespace
}  // namespace vitrail
