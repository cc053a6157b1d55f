/*
 * Exercises SimAccessibility against a simulated desktop holding one launched app with one window.
 * Each test drives the desktop or the accessibility interface and checks returned errors, desktop
 * state, notification order and the runtime's clock. Notifications are delivered only when
 * runtime.runUntilIdle() runs the main executor. The fixture's observe helper creates an observer
 * for the app, registers the names on the application element and then schedules it on the main
 * run loop.
 */
#include "platform/sim/sim_accessibility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AccessibilityTest : public SimDesktopTest {
 protected:
  // Every test starts with the app "Editor", its window "Report" and the app's element.
  void SetUp() override {
    app = launchApp("Editor");
    window = openWindow(app, "Report");
    appElement = ax.createApplication(app);
  }

  std::shared_ptr<AXObserver> observe(NotificationLog& log, const std::vector<std::string>& names) {
    auto observer = ax.createObserver(app, log.callback());
    EXPECT_TRUE(observer.ok());
    // Names are registered on the application element, so window notifications reach the observer
    // through the app.
    for (const auto& name : names) EXPECT_EQ(observer.value->addNotification(appElement, name, nullptr), AXError::success);
    // Scheduling comes last; an unscheduled observer receives nothing.
    observer.value->setScheduledOnMainRunLoop(true);
    return observer.value;
  }

  Pid app = 0;
  WindowNumber window = 0;
  Element appElement;
};

TEST_F(AccessibilityTest, MinimizingThroughAccessibilityChangesTheRowAndNotifiesOnceOnTheMainExecutor) {
  NotificationLog log;
  auto observer = observe(log, {ax::kWindowMiniaturized});
  const Element element = windowElement(app, window);

  ASSERT_EQ(ax.setAttributeValue(element, ax::kMinimized, Value(true)), AXError::success);

  // kOptionAll with window 0 lists every window. The minimized window's row lacks the onscreen key
  // rather than holding false.
  auto rows = *desktop.windowServer().copyWindowInfo(cglist::kOptionAll, 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].find(cgkey::kWindowIsOnscreen), nullptr);
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kMinimized).value, Value(true));
  EXPECT_THAT(log.names, IsEmpty()) << "delivery waits for the main executor";
  runtime.runUntilIdle();
  EXPECT_THAT(log.names, ElementsAre(ax::kWindowMiniaturized));
  EXPECT_EQ(log.elements[0], element);
}

TEST_F(AccessibilityTest, TheDeliveryObserverHearsOfEachDeliveryJustBeforeTheCallback) {
  const Element element = windowElement(app, window);
  std::vector<std::string> order;
  desktop.setAccessibilityDeliveryObserver([&](Pid pid, const Element& delivered, const std::string& name) {
    // Records whether the delivery names this app's window, so an unrelated delivery would show up
    // in the order.
    const bool ofTheWindow = pid == app && delivered == element;
    order.push_back("delivery " + name + (ofTheWindow ? " of the window" : " of something else"));
  });
  auto observer = ax.createObserver(app, [&](Pid, const Element&, const std::string& name, void*) {
                      order.push_back("callback " + name);
                    }).value;
  observer->addNotification(appElement, ax::kWindowMiniaturized, nullptr);
  observer->addNotification(appElement, ax::kWindowDeminiaturized, nullptr);
  observer->setScheduledOnMainRunLoop(true);

  // The title change is not registered, so only the minimize is delivered while the delivery
  // observer is set.
  desktop.setWindowMinimized(window, true);
  desktop.setWindowTitle(window, "Unobserved");
  runtime.runUntilIdle();
  // With the delivery observer cleared, the deminiaturize callback runs with no delivery entry
  // before it.
  desktop.setAccessibilityDeliveryObserver({});
  desktop.setWindowMinimized(window, false);
  runtime.runUntilIdle();
  EXPECT_THAT(order, ElementsAre("delivery AXWindowMiniaturized of the window", "callback AXWindowMiniaturized",
                                 "callback AXWindowDeminiaturized"));
}

TEST_F(AccessibilityTest, HungProcessAnswersCannotCompleteAfterItsMessagingTimeout) {
  struct Case {
    const char* name;
    std::optional<float> systemWide;
    std::optional<float> perElement;
    double expectedSeconds;
  };
  // Zero clears a timeout, so with nothing set the wait is the 6 s platform default. A system-wide
  // 2 s wins when it is set alone, and the element's own 1 s beats it.
  const Case cases[] = {
      {"platform default", std::nullopt, std::nullopt, 6.0},
      {"system-wide default", 2.0f, std::nullopt, 2.0},
      {"element's own", 2.0f, 1.0f, 1.0},
  };
  desktop.hang(app);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // value_or(0) resets both timeouts on every pass, so one case's setting does not leak into the
    // next.
    ax.setMessagingTimeout(ax.createSystemWide(), c.systemWide.value_or(0));
    ax.setMessagingTimeout(appElement, c.perElement.value_or(0));
    const auto before = runtime.now();
    EXPECT_EQ(ax.copyAttributeValue(appElement, ax::kRole).error, AXError::cannotComplete);
    // The wait runs on the runtime's simulated clock, so it is compared exactly.
    EXPECT_EQ(runtime.now() - before, runtime::seconds(c.expectedSeconds));
  }
}

TEST_F(AccessibilityTest, HangUntilATimeEndsThen) {
  // The hang ends 10 s ahead. The first read waits the 2 s system-wide timeout, and 8 s more reach
  // the end, so the next read answers normally.
  desktop.hang(app, runtime.now() + runtime::seconds(10));
  ax.setMessagingTimeout(ax.createSystemWide(), 2.0f);
  EXPECT_EQ(ax.copyAttributeValue(appElement, ax::kRole).error, AXError::cannotComplete);
  runtime.advanceBy(runtime::seconds(8));
  EXPECT_EQ(ax.copyAttributeValue(appElement, ax::kRole).value, Value(ax::kRoleApplication));
}

TEST_F(AccessibilityTest, ElementsOfATerminatedProcessAreInvalid) {
  const Element element = windowElement(app, window);
  desktop.terminate(app);
  EXPECT_EQ(ax.copyAttributeValue(appElement, ax::kRole).error, AXError::invalidUIElement);
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kTitle).error, AXError::invalidUIElement);
  EXPECT_EQ(ax.performAction(element, ax::kActionRaise), AXError::invalidUIElement);
  // createObserver takes a pid, not an element, so a dead process is an illegal argument rather
  // than an invalid element.
  EXPECT_EQ(ax.createObserver(app, {}).error, AXError::illegalArgument);
}

TEST_F(AccessibilityTest, UnsupportedAttributeDiffersFromEmptyOne) {
  WindowSpec bare;
  bare.subrole.reset();
  bare.hasZoomButton = false;
  const WindowNumber plain = desktop.openWindow(app, bare);
  const Element element = windowElement(app, plain);
  // noValue means the attribute exists but is empty (no subrole, no zoom button);
  // attributeUnsupported means the element has no such attribute.
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kSubrole).error, AXError::noValue);
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kZoomButton).error, AXError::noValue);
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kStatusLabel).error, AXError::attributeUnsupported);
  EXPECT_EQ(ax.copyAttributeValue(appElement, ax::kMinimized).error, AXError::attributeUnsupported);
}

TEST_F(AccessibilityTest, WithoutPermissionEveryCallIsRefused) {
  desktop.setAccessibilityTrusted(false);
  EXPECT_EQ(ax.copyAttributeValue(appElement, ax::kRole).error, AXError::apiDisabled);
  EXPECT_EQ(ax.createObserver(app, {}).error, AXError::apiDisabled);
  // Asking with a prompt counts one prompt; the plain check adds none.
  EXPECT_FALSE(ax.isProcessTrustedWithOptions(true));
  EXPECT_FALSE(ax.isProcessTrusted());
  EXPECT_EQ(desktop.accessibilityPromptCount(), 1);
}

TEST_F(AccessibilityTest, WritesCheckTheValueKindAndMoveTheWindow) {
  NotificationLog log;
  auto observer = observe(log, {ax::kWindowMoved, ax::kWindowResized});
  const Element element = windowElement(app, window);

  // A Size for the position and a bool for the size are the wrong kinds; the title is not writable
  // at all.
  EXPECT_EQ(ax.setAttributeValue(element, ax::kPosition, Value(Size{10, 10})), AXError::illegalArgument);
  EXPECT_EQ(ax.setAttributeValue(element, ax::kSize, Value(true)), AXError::illegalArgument);
  EXPECT_EQ(ax.setAttributeValue(element, ax::kTitle, Value("Other")), AXError::attributeUnsupported);
  EXPECT_EQ(ax.setAttributeValue(element, ax::kPosition, Value(Point{40, 50})), AXError::success);
  EXPECT_EQ(ax.setAttributeValue(element, ax::kSize, Value(Size{300, 200})), AXError::success);

  // Each successful write changes the frame in the desktop at once, before any notification is
  // delivered.
  EXPECT_EQ(desktop.window(window)->spec.frame, (Rect{{40, 50}, {300, 200}}));
  runtime.runUntilIdle();
  EXPECT_THAT(log.names, ElementsAre(ax::kWindowMoved, ax::kWindowResized));
}

TEST_F(AccessibilityTest, PressingTheCloseButtonDestroysTheWindow) {
  NotificationLog log;
  auto observer = observe(log, {ax::kUIElementDestroyed});
  const Element element = windowElement(app, window);
  const Element close = *ax.copyAttributeValue(element, ax::kCloseButton).value.element();

  EXPECT_EQ(ax.performAction(close, ax::kActionPress), AXError::success);

  EXPECT_FALSE(desktop.window(window).has_value());
  runtime.runUntilIdle();
  EXPECT_THAT(log.names, ElementsAre(ax::kUIElementDestroyed));
  // The destroyed notification names the window element, not the close button that was pressed.
  EXPECT_EQ(log.elements[0], element);
  // Elements of a destroyed window turn invalid even though their process lives.
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kRole).error, AXError::invalidUIElement);
}

TEST_F(AccessibilityTest, ZoomButtonTogglesFullScreen) {
  const Element zoom = *ax.copyAttributeValue(windowElement(app, window), ax::kZoomButton).value.element();
  ax.performAction(zoom, ax::kActionPress);
  EXPECT_TRUE(desktop.window(window)->spec.fullScreen);
  // Full screen takes the first display's frame; pressing again restores the window's earlier
  // frame.
  EXPECT_EQ(desktop.window(window)->spec.frame, desktop.displays()[0].frame);
  ax.performAction(zoom, ax::kActionPress);
  EXPECT_FALSE(desktop.window(window)->spec.fullScreen);
  EXPECT_EQ(desktop.window(window)->spec.frame, (Rect{{100, 100}, {800, 600}}));
}

TEST_F(AccessibilityTest, RemoteTokensReachWindowsMissingFromTheWindowsList) {
  WindowSpec hidden;
  hidden.title = "Palette";
  hidden.listedInWindows = false;
  hidden.elementNumber = 42;
  const WindowNumber unlisted = desktop.openWindow(app, hidden);

  // The windows attribute lists only the fixture window, not the unlisted palette.
  const Array listed = *ax.copyAttributeValue(appElement, ax::kWindows).value.array();
  ASSERT_EQ(listed.size(), 1u);

  std::vector<WindowNumber> found;
  // Every token for element numbers 0 to 999 makes an element, but only those naming a real window
  // can be read. getWindow maps those back, finding the fixture window and the palette with
  // element number 42.
  for (std::uint64_t n = 0; n < 1000; ++n) {
    auto element = ax.createWithRemoteToken(makeRemoteToken(app, n));
    ASSERT_TRUE(element.has_value());
    auto role = ax.copyAttributeValue(*element, ax::kRole);
    if (!role.ok()) {
      // Numbers that name no window must fail without a hung process's wait.
      EXPECT_NE(role.error, AXError::cannotComplete);
      continue;
    }
    found.push_back(ax.getWindow(*element)->value);
  }
  EXPECT_THAT(found, ElementsAre(window, unlisted));
  EXPECT_FALSE(ax.createWithRemoteToken(makeRemoteToken(9999, 1)).has_value()) << "no such process";
}

TEST_F(AccessibilityTest, NotificationRegistrationRules) {
  auto observer = ax.createObserver(app, [](Pid, const Element&, const std::string&, void*) {}).value;
  EXPECT_EQ(observer->addNotification(appElement, ax::kWindowCreated, nullptr), AXError::success);
  // A second registration of the same name on the same element is refused, and so is a second
  // removal.
  EXPECT_EQ(observer->addNotification(appElement, ax::kWindowCreated, nullptr), AXError::notificationAlreadyRegistered);
  EXPECT_EQ(observer->removeNotification(appElement, ax::kWindowCreated), AXError::success);
  EXPECT_EQ(observer->removeNotification(appElement, ax::kWindowCreated), AXError::notificationNotRegistered);
  const Element gone = windowElement(app, window);
  desktop.closeWindow(window);
  // Registering on a closed window's element is refused as invalid.
  EXPECT_EQ(observer->addNotification(gone, ax::kTitleChanged, nullptr), AXError::invalidUIElement);
}

TEST_F(AccessibilityTest, NotificationsArriveOnlyWhileScheduledAndRegistered) {
  NotificationLog log;
  auto observer = observe(log, {ax::kTitleChanged});
  // "One" comes while unscheduled and "Three" after the observer is released, so only "Two" is
  // delivered.
  observer->setScheduledOnMainRunLoop(false);
  desktop.setWindowTitle(window, "One");
  runtime.runUntilIdle();
  observer->setScheduledOnMainRunLoop(true);
  desktop.setWindowTitle(window, "Two");
  runtime.runUntilIdle();
  observer.reset();
  desktop.setWindowTitle(window, "Three");
  runtime.runUntilIdle();
  EXPECT_THAT(log.names, ElementsAre(ax::kTitleChanged));
}

TEST_F(AccessibilityTest, ObserverCreationCanBeMadeToFail) {
  desktop.setObserverCreationFails(app, true);
  EXPECT_EQ(ax.createObserver(app, {}).error, AXError::failure);
  desktop.setObserverCreationFails(app, false);
  // The app's own flag is cleared first, so the second failure comes only from the flag for all
  // processes.
  desktop.setObserverCreationFails(std::nullopt, true);
  EXPECT_EQ(ax.createObserver(app, {}).error, AXError::failure);
}

TEST_F(AccessibilityTest, ProcessQuitsAfterItsCountedCalls) {
  // Two calls succeed; the third finds the process quit and answers invalidUIElement.
  desktop.quitAfterCalls(app, 2);
  EXPECT_TRUE(ax.copyAttributeValue(appElement, ax::kRole).ok());
  EXPECT_TRUE(ax.copyAttributeValue(appElement, ax::kTitle).ok());
  EXPECT_EQ(ax.copyAttributeValue(appElement, ax::kRole).error, AXError::invalidUIElement);
  EXPECT_TRUE(desktop.process(app)->terminated);
}

TEST_F(AccessibilityTest, WindowVanishesAfterItsCountedReads) {
  const Element element = windowElement(app, window);
  // With one read allowed, the role read succeeds and the window is gone before the title read.
  desktop.destroyWindowAfterReads(window, 1);
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kRole).value, Value(ax::kRoleWindow));
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kTitle).error, AXError::invalidUIElement);
}

TEST_F(AccessibilityTest, HidingThroughTheApplicationElementNotifiesObservers) {
  NotificationLog log;
  auto observer = observe(log, {ax::kApplicationHidden, ax::kApplicationShown});
  // Hiding takes the window off screen at once, while the notifications wait for runUntilIdle.
  ax.setAttributeValue(appElement, ax::kHidden, Value(true));
  EXPECT_TRUE(desktop.process(app)->hidden);
  EXPECT_FALSE(desktop.window(window)->isOnScreen);
  ax.setAttributeValue(appElement, ax::kHidden, Value(false));
  runtime.runUntilIdle();
  EXPECT_THAT(log.names, ElementsAre(ax::kApplicationHidden, ax::kApplicationShown));
}

TEST_F(AccessibilityTest, MakingAWindowMainMovesFocus) {
  const WindowNumber second = openWindow(app, "Second");
  NotificationLog log;
  auto observer = observe(log, {ax::kMainWindowChanged, ax::kFocusedWindowChanged});
  const Element first = windowElement(app, window);
  // Making the first window main moves focus to it and clears main on the second, and the two
  // change notifications arrive in this order.
  ax.setAttributeValue(first, ax::kMain, Value(true));
  EXPECT_EQ(*ax.copyAttributeValue(appElement, ax::kFocusedWindow).value.element(), first);
  EXPECT_FALSE(desktop.window(second)->isMain);
  runtime.runUntilIdle();
  EXPECT_THAT(log.names, ElementsAre(ax::kMainWindowChanged, ax::kFocusedWindowChanged));
}

TEST_F(AccessibilityTest, CallsAreCountedByOperation) {
  // Counts restart here, so the fixture's own createApplication is left out and the four calls
  // below are counted once each.
  desktop.resetAXCallStats();
  const Element element = ax.createApplication(app);
  ax.copyAttributeValue(element, ax::kRole);
  ax.copyAttributeValue(element, ax::kTitle);
  ax.createWithRemoteToken(makeRemoteToken(app, 1));
  const AXCallStats stats = desktop.axCallStats();
  EXPECT_EQ(stats.total, 4u);
  EXPECT_EQ(stats.byOperation.at("copyAttributeValue"), 2u);
  EXPECT_EQ(stats.byOperation.at("createApplication"), 1u);
  EXPECT_EQ(stats.byOperation.at("createWithRemoteToken"), 1u);
}

TEST_F(AccessibilityTest, MissingPrivateAccessibilityFunctions) {
  const Element element = windowElement(app, window);
  // Both private calls are marked missing before either is made, so each answers nullopt.
  desktop.setPrivateCallMissing(PrivateCall::axGetWindow, true);
  desktop.setPrivateCallMissing(PrivateCall::axCreateWithRemoteToken, true);
  EXPECT_FALSE(ax.getWindow(element).has_value());
  EXPECT_FALSE(ax.createWithRemoteToken(makeRemoteToken(app, 1)).has_value());
}

TEST_F(AccessibilityTest, GetWindowAnswersOnlyForWindows) {
  EXPECT_EQ(ax.getWindow(windowElement(app, window))->value, window);
  // The application element is not a window, so getWindow answers failure instead of nullopt.
  EXPECT_EQ(ax.getWindow(appElement)->error, AXError::failure);
}

}  // namespace
}  // namespace lumora::platform::sim
