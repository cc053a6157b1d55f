// How the tracker turns window notifications into store updates and events: the per-process
// debounce keys, destroy bursts, the destroy handler, the wake cooldown and the Notification
// Center's banners. Most tests hand events straight to the tracker, as the accessibility queue
// would, so that their timing is the tracker's alone; the others go through the desktop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/tracker/testing/tracker_test.h"
#include "engine/tracker/window_tracker.h"

namespace vitrail {
namespace {

using Kind = AccessibilityEvent::Kind;
using lumora::runtime::seconds;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class TrackerEventHandlingTest : public testing::TrackerTest {
 protected:
  TrackerEventHandlingTest() {
    editor = launchApp("Editor", {"One", "Two", "Three"});
    start();
    // The launch's own tracking pass, debounced.
    advanceBy(1);
    numbers = windowsOf(editor);
    events.clear();
    log.clear();
  }

  void send(Kind kind, std::optional<lumora::platform::WindowNumber> window = std::nullopt) {
    tracker->handleAccessibilityEvent(editor, AccessibilityEvent{kind, window ? windowElement(*window) : AXElement()});
  }
  std::string pidText() const { return "pid=" + std::to_string(editor); }
  std::string id(std::size_t index) const { return std::to_string(numbers.at(index)); }
  std::optional<CapturedWindow> stored(std::size_t index) const {
    return tracker->repository()->readCacheForWindowID(numbers.at(index));
  }

  Pid editor = 0;
  std::vector<lumora::platform::WindowNumber> numbers;
};

TEST_F(TrackerEventHandlingTest, DestroyWaitsGrowWithinABurst) {
  const std::string fired = "[DEBUG] Destroy handler fired | " + pidText() + ", policy=0, terminated=false, hidden=false";
  const double t = now();
  send(Kind::windowDestroyed);  // waits 50 ms
  advanceTo(t + 0.03);
  send(Kind::windowDestroyed);  // 100 ms
  advanceTo(t + 0.06);
  send(Kind::windowDestroyed);  // 200 ms
  EXPECT_THAT(loggedStartingWith("[DEBUG] Destroy burst tapering"),
              ElementsAre("[DEBUG] Destroy burst tapering | " + pidText() + ", interval=0.2 seconds, events=3"));

  advanceTo(t + 0.259);
  EXPECT_EQ(logged(fired), 0U);
  // One run after the last wait, performing the three queued handlings.
  advanceTo(t + 0.261);
  EXPECT_EQ(logged(fired), 3U);
  advanceBy(5);
  EXPECT_EQ(logged(fired), 3U);
}

TEST_F(TrackerEventHandlingTest, DestroysFarApartAreEachHandledAfterTheFirstWait) {
  const std::string fired = "[DEBUG] Destroy handler fired | " + pidText() + ", policy=0, terminated=false, hidden=false";
  const double t = now();
  send(Kind::windowDestroyed);
  advanceTo(t + 0.049);
  EXPECT_EQ(logged(fired), 0U);
  advanceTo(t + 2.0);
  EXPECT_EQ(logged(fired), 1U);
  send(Kind::windowDestroyed);
  advanceTo(t + 2.049);
  EXPECT_EQ(logged(fired), 1U);
  advanceTo(t + 2.051);
  EXPECT_EQ(logged(fired), 2U);
  EXPECT_THAT(loggedStartingWith("[DEBUG] Destroy burst tapering"), IsEmpty());
}

TEST_F(TrackerEventHandlingTest, TheDestroyHandlerDropsWindowsWhoseElementIsGone) {
  desktop.closeWindow(numbers[0]);
  runtime.runUntilIdle();
  log.clear();
  send(Kind::windowDestroyed);
  advanceBy(0.1);
  EXPECT_THAT(published(), Contains("disappeared " + id(0)).Times(1));
  EXPECT_THAT(published(), Contains(::testing::StartsWith("disappeared")).Times(1));
  EXPECT_EQ(logged("[DEBUG] Filtered invalid windows | " + pidText() + ", removed=1"), 1U);
  EXPECT_FALSE(stored(0));
  EXPECT_TRUE(stored(1));
}

// The destroy handler's skips: the records stay, nothing is published.
TEST_F(TrackerEventHandlingTest, TheDestroyHandlerSkipsHiddenAndAllMinimizedApplications) {
  desktop.hide(editor);
  send(Kind::windowDestroyed);
  advanceBy(0.1);
  EXPECT_EQ(logged("[DEBUG] Skipping destroy — app is hidden | " + pidText()), 1U);
  desktop.unhide(editor);
  advanceBy(1);

  // Apart by more than the watcher's coalescing, which keeps only the last of a run.
  for (const auto number : numbers) {
    desktop.setWindowMinimized(number, true);
    advanceBy(0.15);
  }
  advanceBy(1);
  log.clear();
  events.clear();
  for (const auto number : numbers) desktop.closeWindow(number);
  send(Kind::windowDestroyed);
  advanceBy(0.1);
  EXPECT_EQ(logged("[DEBUG] Skipping destroy — all windows minimized | " + pidText() + ", count=3"), 1U);
  EXPECT_EQ(tracker->cachedWindows(editor).size(), 3U);
}

TEST_F(TrackerEventHandlingTest, MinimizingTwoWindowsRunsBothUpdatesOnce) {
  const double t = now();
  send(Kind::windowMinimized, numbers[0]);
  advanceTo(t + 0.2);
  send(Kind::windowMinimized, numbers[1]);
  advanceTo(t + 0.49);
  EXPECT_THAT(published(), IsEmpty());
  advanceTo(t + 0.51);
  EXPECT_THAT(published(), ElementsAre("changed " + id(0), "changed " + id(1)));
  EXPECT_TRUE(stored(0)->isMinimized());
  EXPECT_TRUE(stored(1)->isMinimized());

  events.clear();
  send(Kind::windowRestored, numbers[1]);
  advanceBy(0.31);
  EXPECT_THAT(published(), ElementsAre("changed " + id(1)));
  EXPECT_FALSE(stored(1)->isMinimized());
}

TEST_F(TrackerEventHandlingTest, GeometryChangesReadTheFrameWhenTheyHappen) {
  const lumora::platform::Rect moved{{300, 200}, {640, 480}};
  const auto before = stored(2)->lastInteractionTime();
  desktop.setWindowFrame(numbers[2], moved);
  send(Kind::windowMoved, numbers[2]);
  advanceBy(0.5);
  EXPECT_THAT(published(), Contains("changed " + id(2)));
  EXPECT_EQ(stored(2)->bounds(), moved);
  EXPECT_GT(stored(2)->lastInteractionTime(), before);
}

TEST_F(TrackerEventHandlingTest, AFrameUpdateTakesTheDisplayUnderTheNewFrameWhenItRuns) {
  const lumora::platform::Rect offEveryDisplay{{3000, 100}, {400, 300}};
  desktop.setWindowFrame(numbers[2], offEveryDisplay);
  send(Kind::windowMoved, numbers[2]);
  advanceBy(0.5);
  EXPECT_EQ(stored(2)->bounds(), offEveryDisplay);
  EXPECT_EQ(stored(2)->owningDisplayID(), std::optional<DisplayID>(1)) << "no display there: the old one stays";

  send(Kind::windowResized, numbers[2]);
  advanceBy(0.1);
  desktop.addDisplay({.id = 2, .frame = {{2880, 0}, {1280, 800}}});
  advanceBy(0.4);
  EXPECT_EQ(stored(2)->owningDisplayID(), std::optional<DisplayID>(2)) << "the display added during the wait";
}

TEST_F(TrackerEventHandlingTest, TitleChangesOfWindowsOnly) {
  desktop.setWindowTitle(numbers[0], "Renamed");
  tracker->handleAccessibilityEvent(editor, AccessibilityEvent{Kind::titleChanged, AXElement::application(editor)});
  advanceBy(0.31);
  EXPECT_THAT(published(), IsEmpty()) << "the application element's role is not a window's";

  send(Kind::titleChanged, numbers[0]);
  advanceBy(0.31);
  EXPECT_THAT(published(), ElementsAre("changed " + id(0)));
  EXPECT_EQ(stored(0)->title(), "Renamed");
}

TEST_F(TrackerEventHandlingTest, FocusMovesAWindowToTheFrontAtOnce) {
  advanceBy(1);
  send(Kind::windowFocused, numbers[2]);
  EXPECT_THAT(published(), ElementsAre("changed " + id(2)));
  EXPECT_EQ(tracker->cachedWindows(editor).front().id(), numbers[2]);

  events.clear();
  const auto other = launchApp("Other", {"Elsewhere"});
  send(Kind::mainWindowChanged, windowsOf(other).front());
  EXPECT_THAT(published(), IsEmpty()) << "a window the store does not hold";
}

TEST_F(TrackerEventHandlingTest, HidingAndShowingMarkEveryWindow) {
  send(Kind::applicationHidden);
  advanceBy(0.31);
  EXPECT_EQ(published().size(), 3U);
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_TRUE(stored(i)->isOwnerHidden());
  events.clear();
  send(Kind::applicationRevealed);
  advanceBy(0.31);
  EXPECT_EQ(published().size(), 3U);
  EXPECT_FALSE(stored(0)->isOwnerHidden());
}

TEST_F(TrackerEventHandlingTest, ANewWindowIsDiscoveredThroughTheDesktopsNotifications) {
  const auto opened = desktop.openWindow(editor, testing::windowSpec("Four"));
  advanceBy(0.39);
  EXPECT_THAT(published(), IsEmpty());
  advanceBy(0.02);
  runtime.runUntilIdle();
  EXPECT_THAT(published(), Contains("appeared " + std::to_string(opened)));
  EXPECT_EQ(logged("[DEBUG] New windows discovered | " + pidText() + ", count=1"), 1U);
}

// The watcher of an application that turned accessory still reports its windows; the full scan
// never visits such an application, so a window stored now would stay after it closed.
TEST_F(TrackerEventHandlingTest, ANewWindowOfAnApplicationNoLongerRegularIsNotStored) {
  desktop.setActivationPolicy(editor, lumora::platform::ActivationPolicy::accessory);
  advanceBy(1);
  events.clear();
  const auto opened = desktop.openWindow(editor, testing::windowSpec("Four"));
  advanceBy(1);
  EXPECT_THAT(published(), Not(Contains("appeared " + std::to_string(opened))));
  EXPECT_FALSE(tracker->repository()->readCacheForWindowID(opened));
}

TEST_F(TrackerEventHandlingTest, EventsOfAProcessThatEndedAreIgnored) {
  desktop.terminate(editor);
  runtime.runUntilIdle();
  events.clear();
  log.clear();
  send(Kind::windowDestroyed);
  send(Kind::applicationHidden);
  advanceBy(1);
  EXPECT_THAT(published(), IsEmpty());
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(TrackerEventHandlingTest, BannersOfTheNotificationCenterArePublishedOnce) {
  EXPECT_TRUE(tracker->isWatchingNotificationCenter());
  desktop.showBanner("Message");
  desktop.showBanner("Another");
  advanceBy(0.5);
  EXPECT_THAT(published(), ElementsAre("banner"));
}

class TrackerWithoutNotificationCenterTest : public testing::TrackerTest {};

TEST_F(TrackerWithoutNotificationCenterTest, StartsNormally) {
  desktop.terminate(*desktop.notificationCenterPid());
  start();
  EXPECT_EQ(logged("[DEBUG] NotificationCenter UI not found or not watchable"), 1U);
  EXPECT_FALSE(tracker->isWatchingNotificationCenter());
  EXPECT_EQ(logged("[INFO] Full scan complete | duration=0.0ms, apps=1"), 1U);
}

}  // namespace
}  // namespace vitrail

namespace vitrail {
namespace {

// 10,000 notifications from 50 applications in one instant: the watchers coalesce them per
// process and kind, so the tracker queues a bounded number of operations whatever the burst's size,
// and all of them have run once the debounce has passed.
class TrackerBurstTest : public testing::TrackerTest {};

TEST_F(TrackerBurstTest, ABurstFromFiftyApplicationsStaysBounded) {
  constexpr int kApplications = 50;
  constexpr int kRounds = 67;  // a title, a move and a resize per window and round: 50 × 67 × 3 = 10,050
  std::vector<Pid> pids;
  for (int i = 0; i < kApplications; ++i) pids.push_back(launchApp("App" + std::to_string(i), {"A"}));
  start();
  advanceBy(1);
  std::size_t delivered = 0;
  desktop.setAccessibilityDeliveryObserver([&](Pid, const lumora::platform::Element&, const std::string&) { ++delivered; });

  for (int round = 0; round < kRounds; ++round) {
    for (const Pid pid : pids) {
      const auto window = windowsOf(pid).front();
      desktop.setWindowTitle(window, "Round " + std::to_string(round));
      const double offset = round % 2 == 0 ? 10 : 20;
      desktop.setWindowFrame(window, {{100 + offset, 100 + offset}, {800 + offset, 600 + offset}});
    }
  }
  advanceBy(0.15);  // delivered, and past the watchers' coalescing
  desktop.setAccessibilityDeliveryObserver({});
  ASSERT_EQ(delivered, 10050U);
  // One operation per application and kind of notification (title, move, resize), whatever the
  // burst's size.
  EXPECT_EQ(tracker->pendingOperationCount(), static_cast<std::size_t>(3 * kApplications));
  advanceBy(1);
  EXPECT_EQ(tracker->pendingOperationCount(), 0U);
  for (const Pid pid : pids) {
    const auto stored = tracker->cachedWindows(pid);
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored.front().title(), "Round 66");
    EXPECT_EQ(stored.front().bounds(), (lumora::platform::Rect{{110, 110}, {810, 610}}));
  }
}

}  // namespace
}  // namespace vitrail
