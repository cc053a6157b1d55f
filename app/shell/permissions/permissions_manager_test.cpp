/*
 * Tests PermissionsManager against a simulated desktop on virtual time. The fixture installs a
 * virtual runtime and a SimDesktop as the current runtime and platform, then creates a manager and
 * records every change it announces. Polls are counted through the simulated accessibility trust
 * calls, since each poll makes one. Time is driven with advanceBy or runUntilIdle, and many tests
 * build a fresh manager for each table case.
 */
#include "app/shell/permissions/permissions_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/platform.h"
#include "platform/sim/ax_call.h"
#include "platform/sim/sim_desktop.h"
#include "platform/local_notification_center.h"
#include "platform/sim/sim_test_support.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Flag = PermissionsManager::Flag;
using Change = PermissionsManager::Change;

using sim::withPermissions;

// A fresh desktop on virtual time, with the manager's announcements collected in `changes`.
class PermissionsManagerTest : public ::testing::Test {
 protected:
  // By default both permissions are denied.
  explicit PermissionsManagerTest(sim::SimDesktopOptions options = withPermissions(false, false))
      : desktop(std::move(options)) {}

  // Trust tests made since the last call: each poll and each refresh makes one.
  std::uint64_t takeTrustTests() {
    // Reads the count and resets it, so each call sees only the calls made since the previous one.
    const std::uint64_t count = desktop.axCallStats().byOperation[sim::ax_op::kIsProcessTrusted];
    desktop.resetAXCallStats();
    return count;
  }

  // Posts the activation notification the way the system would.
  void postDidBecomeActive() {
    desktop.defaultCenter().post(platform::Notification{platform::notification::kApplicationDidBecomeActive, {}});
  }

  // Members are initialised in declaration order, so the runtime and platform scopes exist before
  // create() and before the subscription.
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  std::shared_ptr<PermissionsManager> manager = PermissionsManager::create();
  std::vector<Change> changes;
  runtime::Subscription subscription =
      manager->changes().subscribe([this](const Change& change) { changes.push_back(change); });
};

// Only startMonitoring runs and the loop never does, which shows the flags are set synchronously.
TEST_F(PermissionsManagerTest, FlagsAreCurrentWhenMonitoringStartsWithoutRunningTheLoop) {
  struct Case {
    bool accessibility;
    bool screenRecording;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "AX=" << c.accessibility << " SR=" << c.screenRecording);
    desktop.setAccessibilityTrusted(c.accessibility);
    desktop.setScreenRecordingGranted(c.screenRecording);
    auto fresh = PermissionsManager::create();
    fresh->startMonitoring();
    EXPECT_EQ(fresh->accessibilityGranted(), c.accessibility);
    EXPECT_EQ(fresh->screenRecordingGranted(), c.screenRecording);
    EXPECT_FALSE(fresh->didRequestScreenRecording());
  }
}

// The trust test made by startMonitoring is discarded first. In 11.5 s with a permission missing,
// polls at 1 to 11 s give 11. With both granted, polls at 1, 5 and 9 s give 3.
TEST_F(PermissionsManagerTest, PollsEverySecondWhileAPermissionIsMissingAndEveryFourOnceBothAreGranted) {
  struct Case {
    bool accessibility;
    bool screenRecording;
    std::uint64_t pollsIn11Seconds;
  };
  for (const Case& c : {Case{false, false, 11}, Case{true, false, 11}, Case{false, true, 11}, Case{true, true, 3}}) {
    SCOPED_TRACE(testing::Message() << "AX=" << c.accessibility << " SR=" << c.screenRecording);
    desktop.setAccessibilityTrusted(c.accessibility);
    desktop.setScreenRecordingGranted(c.screenRecording);
    auto fresh = PermissionsManager::create();
    fresh->startMonitoring();
    takeTrustTests();
    runtime.advanceBy(11500ms);
    EXPECT_EQ(takeTrustTests(), c.pollsIn11Seconds);
  }
}

// The grant comes at 3.2 s and the next poll is at 4 s, so the flag is still false at 3.9 s and
// true at 4.0 s. Five more seconds of polls bring no second announcement.
TEST_F(PermissionsManagerTest, APermissionGrantedWhileRunningIsSeenAtTheNextPollAndAnnouncedOnce) {
  struct Case {
    const char* name;
    void (sim::SimDesktop::*grant)(bool);
    Flag flag;
    bool (PermissionsManager::*read)() const;
  };
  for (const Case& c : {Case{"accessibility", &sim::SimDesktop::setAccessibilityTrusted, Flag::accessibilityGranted,
                             &PermissionsManager::accessibilityGranted},
                        Case{"screen recording", &sim::SimDesktop::setScreenRecordingGranted,
                             Flag::screenRecordingGranted, &PermissionsManager::screenRecordingGranted}}) {
    SCOPED_TRACE(c.name);
    desktop.setAccessibilityTrusted(false);
    desktop.setScreenRecordingGranted(false);
    auto fresh = PermissionsManager::create();
    std::vector<Change> seen;
    auto watch = fresh->changes().subscribe([&](const Change& change) { seen.push_back(change); });
    fresh->startMonitoring();
    runtime.advanceBy(3200ms);
    EXPECT_THAT(seen, IsEmpty());

    (desktop.*c.grant)(true);
    runtime.advanceBy(700ms);
    EXPECT_FALSE(((*fresh).*c.read)()) << "seen before the next poll";
    runtime.advanceBy(100ms);
    EXPECT_TRUE(((*fresh).*c.read)());
    runtime.advanceBy(5s);
    EXPECT_THAT(seen, ElementsAre(Change{c.flag, true}));
  }
}

// runUntilIdle runs the task spawned by the notification. Accessibility is announced before screen
// recording, matching refreshAfterActivation.
TEST_F(PermissionsManagerTest, BecomingActiveRefreshesBothFlagsWithoutWaitingForThePoll) {
  manager->startMonitoring();
  desktop.setAccessibilityTrusted(true);
  desktop.setScreenRecordingGranted(true);

  postDidBecomeActive();
  runtime.runUntilIdle();

  EXPECT_TRUE(manager->accessibilityGranted());
  EXPECT_TRUE(manager->screenRecordingGranted());
  EXPECT_THAT(changes,
              ElementsAre(Change{Flag::accessibilityGranted, true}, Change{Flag::screenRecordingGranted, true}));
}

// Each case starts from the opposite of the expected value so that the change shows. In the second
// case the permission is granted but the query fails, and the flag becomes false, so the preflight
// is not consulted. The check after 2.5 s covers the poll's refreshes.
TEST_F(PermissionsManagerTest, AfterARequestTheShareableContentQueryDecidesInsteadOfThePreflight) {
  struct Case {
    bool granted;
    sim::ShareableContentFault fault;
    bool expected;
  };
  for (const Case& c : {Case{true, sim::ShareableContentFault::none, true},
                        Case{true, sim::ShareableContentFault::fail, false},
                        Case{false, sim::ShareableContentFault::none, false}}) {
    SCOPED_TRACE(testing::Message() << "granted=" << c.granted << " fault=" << static_cast<int>(c.fault));
    desktop.setScreenRecordingGranted(!c.expected);
    auto fresh = PermissionsManager::create();
    fresh->startMonitoring();
    ASSERT_EQ(fresh->screenRecordingGranted(), !c.expected);

    desktop.setScreenRecordingGranted(c.granted);
    desktop.setShareableContentFault(c.fault);
    fresh->requestScreenRecording();
    EXPECT_TRUE(fresh->didRequestScreenRecording());
    runtime.runUntilIdle();
    EXPECT_EQ(fresh->screenRecordingGranted(), c.expected);
    runtime.advanceBy(2500ms);
    EXPECT_EQ(fresh->screenRecordingGranted(), c.expected) << "the poll keeps asking the query";
  }
}

// Two opens give two identical settings-page URLs but only one change, because assign drops the
// repeat.
TEST_F(PermissionsManagerTest, OpeningThePaneCountsAsARequestAndOpensTheScreenRecordingPage) {
  manager->openScreenRecordingPane();
  manager->openScreenRecordingPane();

  EXPECT_TRUE(manager->didRequestScreenRecording());
  EXPECT_THAT(changes, ElementsAre(Change{Flag::didRequestScreenRecording, true}));
  EXPECT_THAT(desktop.openedURLs(),
              ElementsAre("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
                          "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"));
}

// After the reset, an activation and 10 s of time produce no trust tests, no observer remains, and
// no work is left pending.
TEST_F(PermissionsManagerTest, DestroyingTheManagerEndsThePollAndTheActivationObserver) {
  manager->startMonitoring();
  runtime.advanceBy(2500ms);
  subscription.cancel();
  manager.reset();
  takeTrustTests();

  postDidBecomeActive();
  runtime.advanceBy(10s);

  EXPECT_EQ(takeTrustTests(), 0u);
  EXPECT_EQ(desktop.defaultCenterSim().observerCount(), 0u);
  EXPECT_FALSE(runtime.hasPendingWork());
}

// The query is delayed 3 s, and the manager is dropped at 1.5 s while the request's probe is
// suspended. The resumed task finds the weak pointer empty and ends, leaving nothing pending.
TEST_F(PermissionsManagerTest, AManagerGoneWhileTheQueryIsOutstandingIsLeftAlone) {
  desktop.setScreenRecordingGranted(true);
  desktop.setShareableContentFault(sim::ShareableContentFault::delay, 3s);
  manager->startMonitoring();
  manager->requestScreenRecording();
  runtime.advanceBy(1500ms);
  subscription.cancel();
  manager.reset();

  runtime.advanceBy(5s);

  EXPECT_FALSE(runtime.hasPendingWork());
}

// After a restart, polls at 1 and 2 s give two trust tests in 2.5 s, and exactly one observer is
// registered again.
TEST_F(PermissionsManagerTest, StoppingEndsThePollAndStartingAgainResumesIt) {
  manager->startMonitoring();
  manager->stopMonitoring();
  takeTrustTests();
  runtime.advanceBy(5s);
  EXPECT_EQ(takeTrustTests(), 0u);
  EXPECT_EQ(desktop.defaultCenterSim().observerCount(), 0u);

  manager->startMonitoring();
  takeTrustTests();
  runtime.advanceBy(2500ms);
  EXPECT_EQ(takeTrustTests(), 2u);
  EXPECT_EQ(desktop.defaultCenterSim().observerCount(), 1u);
}

}  // namespace
}  // namespace lumora::app
