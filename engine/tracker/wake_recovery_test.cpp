// Recovery after a wake: the cooldown, the canary's back-off and its exact lines, the scan and the
// re-armed observers, in virtual time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/tracker/testing/tracker_test.h"
#include "engine/tracker/window_tracker.h"

namespace vitrail {
namespace {

using Kind = AccessibilityEvent::Kind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test starts with Editor running one window and tracking started. A second of virtual time
// is run so the startup scan is done, and the log is then emptied.
class WakeRecoveryTest : public testing::TrackerTest {
 protected:
  WakeRecoveryTest() {
    editor = launchApp("Editor", {"One"});
    start();
    advanceBy(1);
    log.clear();
  }
  // The scans that ran since the last clear().
  std::size_t scans() const { return logged("[INFO] Performing full window scan"); }
  // Every log line that mentions the canary, in logged order, so a test can match the exact
  // sequence.
  std::vector<std::string> canaryLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log.lines()) {
      if (line.find("AX canary") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  Pid editor = 0;
};

// handleWake returns at its isTracking check, so even thirty seconds later nothing is logged and
// no cooldown is set.
TEST_F(WakeRecoveryTest, AWakeWhileStoppedDoesNothing) {
  tracker->stopTracking();
  log.clear();
  desktop.wake();
  advanceBy(30);
  EXPECT_THAT(log.lines(), IsEmpty());
  EXPECT_FALSE(tracker->wakeCooldownUntil());
}

// With a Finder window present, the canary's first try one second after the wake passes. There is
// no scan at 0.99 seconds and one by 1.01, and then the cooldown is cleared.
TEST_F(WakeRecoveryTest, ACanaryThatPassesAtOnce) {
  // The canary asks the Finder for a window.
  desktop.openWindow(*desktop.finderPid(), testing::windowSpec("Home"));
  advanceBy(1);
  log.clear();
  const double woke = now();
  desktop.wake();
  runtime.runUntilIdle();
  EXPECT_EQ(logged("[INFO] System wake detected, starting canary-gated recovery"), 1U);
  ASSERT_TRUE(tracker->wakeCooldownUntil());
  EXPECT_EQ(*tracker->wakeCooldownUntil(), lumora::runtime::seconds(woke) + WindowTracker::kWakeCooldown);

  advanceTo(woke + 0.99);
  EXPECT_EQ(scans(), 0U);
  advanceTo(woke + 1.01);
  runtime.runUntilIdle();
  EXPECT_THAT(canaryLines(), ElementsAre("[INFO] AX canary passed after 1.0 seconds, performing full scan"));
  EXPECT_EQ(scans(), 1U);
  EXPECT_FALSE(tracker->wakeCooldownUntil());
  EXPECT_TRUE(tracker->isWatching(editor)) << "observers re-armed after the scan";
}

// With no Finder every try fails and the pause doubles: tries come at 1, 3 (1+2), 7 (+4) and 15
// (+8) seconds. At 15 seconds the budget is spent and the scan runs anyway, so there is none by
// 14.9 and one by 15.1.
TEST_F(WakeRecoveryTest, ACanaryThatNeverPassesBacksOffThenScansAnyway) {
  desktop.terminate(*desktop.finderPid());
  advanceBy(1);
  log.clear();
  const double woke = now();
  desktop.wake();
  advanceTo(woke + 14.9);
  EXPECT_EQ(scans(), 0U);
  advanceTo(woke + 15.1);
  runtime.runUntilIdle();
  EXPECT_THAT(canaryLines(),
              ElementsAre("[DEBUG] AX canary failed after 1.0 seconds, backing off | nextDelay=2.0 seconds",
                          "[DEBUG] AX canary failed after 3.0 seconds, backing off | nextDelay=4.0 seconds",
                          "[DEBUG] AX canary failed after 7.0 seconds, backing off | nextDelay=8.0 seconds",
                          "[DEBUG] AX canary failed after 15.0 seconds, backing off | nextDelay=16.0 seconds",
                          "[WARN] AX canary never passed within 15.0 seconds, scanning anyway"));
  EXPECT_EQ(scans(), 1U);
}

// Inside the cooldown a move is logged as suppressed and dropped. The destruction still reaches
// the queue as one pending operation.
TEST_F(WakeRecoveryTest, TheCooldownHoldsBackMovesButNotDestructions) {
  desktop.wake();
  runtime.runUntilIdle();
  log.clear();
  const AXElement element = windowElement(windowsOf(editor).front());
  tracker->handleAccessibilityEvent(editor, AccessibilityEvent{Kind::windowMoved, element});
  tracker->handleAccessibilityEvent(editor, AccessibilityEvent{Kind::windowDestroyed, element});
  EXPECT_THAT(log.lines(), ElementsAre("[DEBUG] Suppressing AX event during wake cooldown | pid=" +
                                       std::to_string(editor) + ", event=windowMoved(AXUIElement)"));
  EXPECT_EQ(tracker->pendingOperationCount(), 1U) << "the destruction is queued";
}

// A hide and a destruction are queued first. The wake's cancelAll and burst clear leave nothing
// pending, and half a second later the hide has published nothing.
TEST_F(WakeRecoveryTest, AWakeDropsDeferredWork) {
  tracker->handleAccessibilityEvent(editor, AccessibilityEvent{Kind::applicationHidden, AXElement()});
  tracker->handleAccessibilityEvent(editor, AccessibilityEvent{Kind::windowDestroyed, AXElement()});
  ASSERT_EQ(tracker->pendingOperationCount(), 2U);
  events.clear();
  desktop.wake();
  runtime.runUntilIdle();
  EXPECT_EQ(tracker->pendingOperationCount(), 0U);
  EXPECT_EQ(tracker->destroyBurstEntryCount(), 0U);
  advanceBy(0.5);
  EXPECT_THAT(published(), IsEmpty()) << "the hide was dropped unrun";
}

// The second wake at 5 seconds cancels the first recovery and starts a fresh 15-second budget. The
// only scan then falls between 19.9 and 20.1 seconds after the first wake.
TEST_F(WakeRecoveryTest, ASecondWakeStartsOver) {
  desktop.terminate(*desktop.finderPid());
  advanceBy(1);
  log.clear();
  const double first = now();
  desktop.wake();
  advanceTo(first + 5);
  desktop.wake();
  advanceTo(first + 19.9);
  EXPECT_EQ(scans(), 0U) << "the first recovery was cancelled";
  EXPECT_TRUE(tracker->wakeCooldownUntil());
  advanceTo(first + 20.1);
  runtime.runUntilIdle();
  EXPECT_EQ(scans(), 1U);
  EXPECT_FALSE(tracker->wakeCooldownUntil());
}

// Two seconds into a failing canary, stopTracking cancels the recovery and clears the cooldown, so
// no canary line or scan follows.
TEST_F(WakeRecoveryTest, StoppingDuringTheCanaryEndsTheRecovery) {
  desktop.terminate(*desktop.finderPid());
  advanceBy(1);
  desktop.wake();
  advanceBy(2);
  tracker->stopTracking();
  log.clear();
  advanceBy(30);
  EXPECT_EQ(scans(), 0U);
  EXPECT_THAT(canaryLines(), IsEmpty());
  EXPECT_FALSE(tracker->wakeCooldownUntil());
}

// The tracker's last owner lets go at some stage of a recovery; the recovery must not touch the
// freed tracker (the sanitizer builds see it when it does) and, once its work ends, nothing keeps
// the tracker. Hangs begin once the wake handler has re-made the observers.
struct OwnerLeaves {
  // Also the test name's suffix and what PrintTo shows.
  const char* stage;
  bool finderHangs;       // the canary's call waits out its timeout
  bool applicationHangs;  // the scan's calls to the editor wait out theirs
  double leavesAfter;     // seconds after the wake
  std::vector<std::string> canaryLines;
  // Counted from the "Full scan complete" lines.
  std::size_t scansCompleted;
};

void PrintTo(const OwnerLeaves& c, std::ostream* out) { *out << c.stage; }

class WakeRecoveryOwnerTest : public WakeRecoveryTest, public ::testing::WithParamInterface<OwnerLeaves> {};

// Both hangs last until ten seconds after the wake. Forty seconds on, the weak reference must have
// expired and the log must match.
TEST_P(WakeRecoveryOwnerTest, TheRecoveryNeverOutlivesItsTracker) {
  const OwnerLeaves& c = GetParam();
  desktop.openWindow(*desktop.finderPid(), testing::windowSpec("Home"));
  advanceBy(1);
  log.clear();

  desktop.wake();
  runtime.runUntilIdle();
  const auto until = runtime.now() + lumora::runtime::seconds(10);
  if (c.finderHangs) desktop.hang(*desktop.finderPid(), until);
  if (c.applicationHangs) desktop.hang(editor, until);
  // Posting on the main queue makes the owner leave at a chosen virtual time, partway through the
  // recovery.
  runtime.main().postAfter(lumora::runtime::seconds(c.leavesAfter), [this] { tracker.reset(); });
  const std::weak_ptr<WindowTracker> left = tracker;
  advanceBy(40);

  EXPECT_TRUE(left.expired());
  EXPECT_EQ(canaryLines(), c.canaryLines);
  EXPECT_EQ(loggedStartingWith("[INFO] Full scan complete").size(), c.scansCompleted);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, WakeRecoveryOwnerTest,
    ::testing::Values(
        OwnerLeaves{"canaryPause", false, false, 0.5, {}, 0},
        OwnerLeaves{"canaryCallOnAHungFinder",
                    true,
                    false,
                    1.5,
                    {"[DEBUG] AX canary failed after 1.0 seconds, backing off | nextDelay=2.0 seconds"},
                    0},
        OwnerLeaves{"scanOfAHungApplication",
                    false,
                    true,
                    1.5,
                    {"[INFO] AX canary passed after 1.0 seconds, performing full scan"},
                    1}),
    [](const ::testing::TestParamInfo<OwnerLeaves>& stage) { return std::string(stage.param.stage); });

}  // namespace
}  // namespace vitrail
