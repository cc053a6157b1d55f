// The watcher on the simulated desktop, which delivers accessibility notifications on the main
// run loop as the platform does; time is virtual.

#include "engine/watchers/accessibility_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "engine/accessibility/testing/mock_accessibility.h"
#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/model/testing/test_element.h"
#include "engine/watchers/testing/recorder.h"

namespace vitrail {
namespace {

using Kind = AccessibilityEvent::Kind;
using lumora::platform::WindowNumber;
using lumora::platform::sim::WindowSpec;
using lumora::runtime::seconds;

// Each test has one process with two windows, "One" and "Two"; watchers are made per test so each
// sees only its own events.
class AccessibilityWatcherTest : public testing::SimDesktopTest {
 protected:
  Pid launch(const std::string& name) { return desktop.launch(testing::appSpec("com.example." + name, name)); }
  // A window that does not become main, so that opening it fires "AXWindowCreated" alone.
  WindowNumber open(Pid owner, const std::string& title) {
    return desktop.openWindow(owner, testing::windowSpec(title, [](WindowSpec& w) { w.becomesMain = false; }));
  }
  // Shifts the window along x from the frame the desktop holds, so each call is a real move and
  // fires a notification.
  void move(WindowNumber window, double dx) {
    lumora::platform::Rect frame = desktop.window(window)->spec.frame;
    frame.origin.x += dx;
    desktop.setWindowFrame(window, frame);
  }
  // Runs the delivered callbacks and the coalescing they start, without moving the clock.
  void settle() { runtime.runUntilIdle(); }
  void advance(double s) { runtime.advanceBy(seconds(s)); }
  // An expected event: the kind with the window's element.
  AccessibilityEvent event(Kind kind, WindowNumber window) const { return {kind, windowElement(window)}; }

  // Makes a watcher with no forward; a failure is recorded but the test goes on with the null
  // result.
  std::shared_ptr<AccessibilityWatcher> watch(Pid target) {
    std::shared_ptr<AccessibilityWatcher> watcher = AccessibilityWatcher::create(target);
    EXPECT_TRUE(watcher);
    return watcher;
  }

  Pid pid = launch("Editor");
  WindowNumber first = open(pid, "One");
  WindowNumber second = open(pid, "Two");
};

TEST_F(AccessibilityWatcherTest, PublishesANotificationOnceTheCoalescingDelayHasPassed) {
  auto watcher = watch(pid);
  testing::Recorder<AccessibilityEvent> events(watcher->events());

  move(first, 10);
  // The move came at t = 0, so at 0.099 s its item has not fired; the next 0.001 s reaches exactly
  // the 0.1 s delay and the one event appears.
  advance(0.099);
  EXPECT_TRUE(events.values().empty());
  advance(0.001);
  EXPECT_THAT(events.values(), ::testing::ElementsAre(event(Kind::windowMoved, first)));
}

TEST_F(AccessibilityWatcherTest, NotificationsOfOneKindWithinTheDelayYieldTheLastOne) {
  auto watcher = watch(pid);
  testing::Recorder<AccessibilityEvent> events(watcher->events());

  move(first, 10);
  // Worked numbers: first move at t = 0, second at 0.05 s, so the deadline moves to 0.15 s; 0.149
  // s shows nothing, 0.15 s shows only the second window's move.
  advance(0.05);
  move(second, 10);
  // The delay runs from the last notification of the run.
  advance(0.099);
  EXPECT_TRUE(events.values().empty());
  advance(0.001);
  EXPECT_THAT(events.values(), ::testing::ElementsAre(event(Kind::windowMoved, second)));
}

TEST_F(AccessibilityWatcherTest, NotificationsOfDifferentKindsAreEachPublished) {
  auto watcher = watch(pid);
  testing::Recorder<AccessibilityEvent> events(watcher->events());

  // The expected event for the first window is taken while that window is still open.
  const AccessibilityEvent destroyed = event(Kind::windowDestroyed, first);
  const WindowNumber third = open(pid, "Three");
  desktop.closeWindow(first);
  // Creation and destruction are different kinds, so each is coalesced on its own item and both
  // publish by 0.1 s.
  advance(0.1);
  EXPECT_THAT(events.values(), ::testing::UnorderedElementsAre(event(Kind::windowCreated, third), destroyed));
}

TEST_F(AccessibilityWatcherTest, ApplicationNotificationsCarryNoElement) {
  auto watcher = watch(pid);
  testing::Recorder<AccessibilityEvent> events(watcher->events());

  desktop.hide(pid);
  // 0.2 s passes the coalescing delay, so the hide publishes before the unhide is fired and the
  // order is fixed.
  advance(0.2);
  desktop.unhide(pid);
  advance(0.2);
  EXPECT_THAT(events.values(), ::testing::ElementsAre(AccessibilityEvent{Kind::applicationHidden, AXElement()},
                                                      AccessibilityEvent{Kind::applicationRevealed, AXElement()}));
}

TEST_F(AccessibilityWatcherTest, StoppingDropsWhatIsBeingCoalescedAndLaterNotifications) {
  const Pid otherPid = launch("Viewer");
  const WindowNumber other = open(otherPid, "Other");
  auto watcher = watch(pid);
  auto otherWatcher = watch(otherPid);
  testing::Recorder<AccessibilityEvent> events(watcher->events());
  testing::Recorder<AccessibilityEvent> otherEvents(otherWatcher->events());

  move(first, 10);
  move(other, 10);
  // Both moves are now being coalesced; stopping drops only the first process's item, and the
  // second window's later move is not observed.
  settle();
  watcher->stopWatching();
  move(second, 10);
  advance(1);

  EXPECT_TRUE(events.values().empty());
  // Only the stopped watcher's process loses its pending work.
  EXPECT_THAT(otherEvents.values(), ::testing::ElementsAre(event(Kind::windowMoved, other)));
}

TEST_F(AccessibilityWatcherTest, ResetWatchesAgainWithANewObserver) {
  auto watcher = watch(pid);
  testing::Recorder<AccessibilityEvent> events(watcher->events());
  // Reset works on a stopped watcher too: its stop does nothing, then a second observer is made,
  // which the createObserver count of two confirms.
  watcher->stopWatching();

  ASSERT_TRUE(watcher->reset());
  move(first, 10);
  advance(0.1);
  EXPECT_THAT(events.values(), ::testing::ElementsAre(event(Kind::windowMoved, first)));
  EXPECT_EQ(desktop.axCallStats().byOperation["createObserver"], 2u);
}

TEST_F(AccessibilityWatcherTest, ResetThatCannotCreateAnObserverLeavesTheWatcherStopped) {
  auto watcher = watch(pid);
  testing::Recorder<AccessibilityEvent> events(watcher->events());
  desktop.setObserverCreationFails(pid, true);

  // The failed reset has already stopped the watcher, so the old observer is gone and the later
  // move publishes nothing.
  EXPECT_FALSE(watcher->reset());
  move(first, 10);
  advance(1);
  EXPECT_TRUE(events.values().empty());
}

// Each call to a hung process waits out its messaging timeout, so a reset takes long; a stop
// meanwhile neither waits for it nor is undone by it.
TEST_F(AccessibilityWatcherTest, AStopWhileAResetWaitsOnAHungProcessWins) {
  auto watcher = watch(pid);
  testing::Recorder<AccessibilityEvent> events(watcher->events());
  // Every call into the hung process waits out a timeout, so the reset on the pool thread is still
  // busy registering when the stop runs at 1 s.
  desktop.hang(pid, seconds(30));
  runtime.pool().post([&] { watcher->reset(); });
  std::optional<lumora::runtime::Duration> stopped;
  // The stop takes the lock only briefly, so it ends at 1 s instead of waiting on the reset; the
  // reset's later start sees a newer stop and undoes its observer.
  runtime.main().postAfter(seconds(1), [&] {
    watcher->stopWatching();
    stopped = elapsed();
  });
  advance(60);

  EXPECT_EQ(stopped, seconds(1));
  move(first, 10);
  advance(1);
  EXPECT_TRUE(events.values().empty());
}

TEST_F(AccessibilityWatcherTest, NoWatcherForAProcessThatCannotBeObserved) {
  desktop.setObserverCreationFails(pid, true);
  EXPECT_EQ(AccessibilityWatcher::create(pid), nullptr);

  desktop.terminate(pid);
  // A terminated process also yields no watcher, not only a failing observer creation.
  EXPECT_EQ(AccessibilityWatcher::create(pid), nullptr);
}

TEST_F(AccessibilityWatcherTest, AWatcherThatIsGonePublishesNothing) {
  auto watcher = watch(pid);
  int published = 0;
  lumora::runtime::Subscription subscription =
      watcher->events().subscribe([&](const AccessibilityEvent&) { ++published; });

  move(first, 10);
  settle();
  // Drops the only owner while the first move is being coalesced; the coalescing work and the
  // callback hold the watcher weakly, so neither publishes.
  watcher.reset();
  move(second, 10);
  advance(1);
  EXPECT_EQ(published, 0);
}

// What the simulated desktop never sends: notifications the watcher did not register, and
// callbacks without the watcher's context.
class AccessibilityWatcherCallbackTest : public ::testing::Test {
 protected:
  // The mock returns the application element, and createObserver keeps the callback it receives,
  // so tests can call it directly as the platform would.
  AccessibilityWatcherCallbackTest() {
    using ::testing::_;
    ON_CALL(platform.accessibilityMock, createApplication(kPid)).WillByDefault(::testing::Return(appElement));
    ON_CALL(platform.accessibilityMock, createObserver(kPid, _))
        .WillByDefault([this](Pid, lumora::platform::ObserverCallback c) {
          callback = std::move(c);
          return lumora::platform::AXResult<std::shared_ptr<lumora::platform::AXObserver>>{
              lumora::platform::AXError::success, observer};
        });
  }

  static constexpr Pid kPid = 412;
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope{runtime};
  testing::MockAccessibilityPlatform platform;
  lumora::platform::ScopedPlatform platformScope{platform};
  lumora::platform::Element appElement = testing::element(1);
  std::shared_ptr<::testing::NiceMock<testing::MockObserver>> observer =
      std::make_shared<::testing::NiceMock<testing::MockObserver>>();
  lumora::platform::ObserverCallback callback;
};

TEST_F(AccessibilityWatcherCallbackTest, RegistersTheElevenNotificationsOnTheApplicationElementInOrder) {
  using ::testing::_;
  using ::testing::NotNull;
  ::testing::InSequence order;
  for (const char* notification : kWatchedNotifications) {
    EXPECT_CALL(*observer, addNotification(appElement, std::string(notification), NotNull()));
  }
  EXPECT_CALL(*observer, setScheduledOnMainRunLoop(true));
  for (const char* notification : kWatchedNotifications) {
    EXPECT_CALL(*observer, removeNotification(appElement, std::string(notification)));
  }
  EXPECT_CALL(*observer, setScheduledOnMainRunLoop(false));

  auto watcher = AccessibilityWatcher::create(kPid);
  ASSERT_TRUE(watcher);
  watcher->stopWatching();
  // Stopping twice unregisters once.
  watcher->stopWatching();
}

TEST_F(AccessibilityWatcherCallbackTest, PublishesOnlyWatchedNotificationsDeliveredWithTheContext) {
  lumora::platform::Element window = testing::element(2);
  void* context = nullptr;
  // Keeps the context the watcher registers, so the calls below can pass it or withhold it.
  ON_CALL(*observer, addNotification(::testing::_, ::testing::_, ::testing::_))
      .WillByDefault([&](const lumora::platform::Element&, const std::string&, void* c) {
        context = c;
        return lumora::platform::AXError::success;
      });
  auto watcher = AccessibilityWatcher::create(kPid);
  ASSERT_TRUE(watcher);
  testing::Recorder<AccessibilityEvent> events(watcher->events());

  // Of the three calls, only the title change carries a registered notification and the watcher's
  // context, so it is the one event published after 1 s.
  callback(kPid, window, "AXValueChanged", context);
  callback(kPid, window, "AXWindowMoved", nullptr);
  callback(kPid, window, "AXTitleChanged", context);
  runtime.advanceBy(lumora::runtime::seconds(1));

  EXPECT_THAT(events.values(), ::testing::ElementsAre(AccessibilityEvent{Kind::titleChanged, AXElement(window)}));
}

}  // namespace
}  // namespace vitrail
