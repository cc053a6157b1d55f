/*
 * Tests the walkthrough view on a simulated desktop in virtual time, pressing buttons by title as
 * a user would. The fixture's members are built in declaration order: the runtime and platform
 * scopes are installed before the permissions manager, coordinator and view are created.
 * Destruction runs in reverse, so the view goes before the coordinator and the scopes. The three
 * fixtures differ only in the permissions the desktop starts with.
 */
#include "app/shell/onboarding/onboarding_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPointer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/onboarding/onboarding_coordinator.h"
#include "app/shell/permissions/permissions_manager.h"
#include "platform/notification_center.h"
#include "platform/platform.h"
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
using Step = OnboardingCoordinator::Step;

using sim::withPermissions;

// The walkthrough on a fresh desktop in virtual time; what it asks of its window is collected in
// `windowCalls` ("normal", "front", "quit").
class OnboardingViewTest : public ::testing::Test {
 protected:
  explicit OnboardingViewTest(sim::SimDesktopOptions options) : desktop(std::move(options)) {
    // Monitoring starts before any test step, so later simulated permission changes reach the
    // steps.
    permissions->startMonitoring();
    coordinator->setWindow(OnboardingCoordinator::WindowHooks{
        .setWindowLevelNormal = [this] { windowCalls.push_back("normal"); },
        .bringToFront = [this] { windowCalls.push_back("front"); },
        .quit = [this] { windowCalls.push_back("quit"); },
    });
  }

  // Presses the button of the step on display; false when it shows no such button.
  bool press(const char* title) {
    QAbstractButton* button = view->buttonTitled(QString::fromUtf8(title));
    if (button == nullptr) return false;
    button->click();
    return true;
  }
  bool shows(const char* title) const { return view->buttonTitled(QString::fromUtf8(title)) != nullptr; }
  // One full slide: the incoming page has reached its place and the leaving page is gone.
  void settle() { runtime.advanceBy(StepSlide::kDuration); }

  // Advances in small steps until `title` shows (for `limit` at most); answers the time it took.
  runtime::Duration timeUntilShown(const char* title, runtime::Duration limit) {
    const runtime::Duration start = runtime.now();
    while (!shows(title) && runtime.now() - start < limit) runtime.advanceBy(10ms);
    return runtime.now() - start;
  }

  // Declaration order is the construction order the rest of the fixture relies on; reordering
  // these members would create the view before a runtime or platform is installed.
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  std::shared_ptr<PermissionsManager> permissions = PermissionsManager::create();
  int completions = 0;
  std::vector<std::string> windowCalls;
  std::shared_ptr<OnboardingCoordinator> coordinator =
      std::make_shared<OnboardingCoordinator>(permissions, [this] { ++completions; });
  std::unique_ptr<OnboardingView> view = std::make_unique<OnboardingView>(coordinator);
};

class GrantedOnboardingTest : public OnboardingViewTest {
 protected:
  GrantedOnboardingTest() : OnboardingViewTest(withPermissions(true, true)) {}
};

class MissingAccessibilityTest : public OnboardingViewTest {
 protected:
  MissingAccessibilityTest() : OnboardingViewTest(withPermissions(false, false)) {}
};

class MissingScreenRecordingTest : public OnboardingViewTest {
 protected:
  MissingScreenRecordingTest() : OnboardingViewTest(withPermissions(true, false)) {}
};

TEST_F(GrantedOnboardingTest, PressingThroughEveryStepCompletesOnceAndNothingMovesByItself) {
  EXPECT_EQ(view->size(), QSize(700, 560));
  ASSERT_TRUE(press("Get Started"));
  EXPECT_EQ(coordinator->step(), Step::accessibility);
  // buttonTitled searches only the current page, so right after the press the welcome page's
  // button is no longer found.
  EXPECT_FALSE(shows("Get Started")) << "the leaving step takes no input";

  runtime.advanceBy(5s);
  // The granted form shows from construction and no change event arrives, so no auto-advance timer
  // starts.
  EXPECT_EQ(coordinator->step(), Step::accessibility) << "a grant present from the start is no change";
  EXPECT_FALSE(shows("Request Access"));
  ASSERT_TRUE(press("Next"));
  EXPECT_EQ(coordinator->step(), Step::screenRecording);

  settle();
  EXPECT_EQ(completions, 0);
  ASSERT_TRUE(press("Finish"));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(coordinator->step(), Step::screenRecording);
  // Both permissions were present, so no step ever asked the window to change level or come
  // forward.
  EXPECT_THAT(windowCalls, IsEmpty());
}

TEST_F(MissingAccessibilityTest, AGrantSwitchesTheFormBringsTheWindowForwardAndMovesOnAfterAMoment) {
  ASSERT_TRUE(press("Get Started"));
  settle();
  EXPECT_FALSE(shows("Next"));
  ASSERT_TRUE(press("Request Access"));
  EXPECT_THAT(windowCalls, ElementsAre("normal"));
  EXPECT_EQ(desktop.accessibilityPromptCount(), 1);

  desktop.setAccessibilityTrusted(true);
  // The form switches when the permissions manager reports the change; the test allows up to 1 s
  // for that.
  EXPECT_LE(timeUntilShown("Next", 2s), 1s);
  EXPECT_THAT(windowCalls, ElementsAre("normal", "front"));

  // The timer started during the last 10 ms polling step, so 590 ms more stays short of 0.6 s and
  // 20 ms more passes it.
  runtime.advanceBy(590ms);
  EXPECT_EQ(coordinator->step(), Step::accessibility);
  runtime.advanceBy(20ms);
  EXPECT_EQ(coordinator->step(), Step::screenRecording);
  // Screen recording is still missing, and that step never advances by itself.
  runtime.advanceBy(5s);
  EXPECT_EQ(coordinator->step(), Step::screenRecording);
  EXPECT_EQ(completions, 0);
}

TEST_F(MissingAccessibilityTest, PressingNextBeforeTheAutomaticMoveMovesOnlyOnce) {
  ASSERT_TRUE(press("Get Started"));
  settle();
  desktop.setAccessibilityTrusted(true);
  timeUntilShown("Next", 2s);
  runtime.advanceBy(300ms);

  // Next at about 300 ms after the grant moves on first; if the pending timer advanced again, the
  // coordinator would run onComplete_ and completions would be 1.
  ASSERT_TRUE(press("Next"));
  runtime.advanceBy(3s);

  EXPECT_EQ(coordinator->step(), Step::screenRecording);
  EXPECT_EQ(completions, 0);
}

TEST_F(MissingAccessibilityTest, QuitAsksTheApplicationToTerminate) {
  ASSERT_TRUE(press("Get Started"));
  // Quit only reaches the window hook, which here records it instead of ending the process.
  ASSERT_TRUE(press("Quit"));
  EXPECT_THAT(windowCalls, ElementsAre("quit"));
}

TEST_F(MissingScreenRecordingTest, ARequestShowsCheckingUntilTheApplicationComesBackWithoutTheGrant) {
  ASSERT_TRUE(press("Get Started"));
  ASSERT_TRUE(press("Next"));
  settle();

  ASSERT_TRUE(press("Request Access"));
  EXPECT_THAT(windowCalls, ElementsAre("normal"));
  EXPECT_TRUE(permissions->didRequestScreenRecording());
  runtime.runUntilIdle();
  EXPECT_TRUE(shows("Checking…"));
  EXPECT_FALSE(shows("Request Access"));

  // An activation while screen recording is still not granted puts the button back from Checking…
  // to Request Access.
  desktop.defaultCenter().post(platform::Notification{platform::notification::kApplicationDidBecomeActive, {}});
  runtime.runUntilIdle();
  EXPECT_TRUE(shows("Request Access"));

  ASSERT_TRUE(press("Request Access"));
  desktop.setScreenRecordingGranted(true);
  EXPECT_LE(timeUntilShown("Finish", 2s), 1s);
  // One normal per request, then front when the grant arrives.
  EXPECT_THAT(windowCalls, ElementsAre("normal", "normal", "front"));
  runtime.advanceBy(5s);
  EXPECT_EQ(completions, 0) << "this step never moves on by itself";

  ASSERT_TRUE(press("Finish"));
  EXPECT_EQ(completions, 1);
}

TEST_F(GrantedOnboardingTest, TheNewStepEntersFromTheTrailingEdgeAndTheOldOneLeavesToTheLeadingEdge) {
  struct Case {
    Qt::LayoutDirection direction;
    int trailingSign;
  };
  for (const Case& c : {Case{Qt::LeftToRight, 1}, Case{Qt::RightToLeft, -1}}) {
    SCOPED_TRACE(c.direction == Qt::LeftToRight ? "left to right" : "right to left");
    auto fresh = std::make_shared<OnboardingCoordinator>(permissions, [] {});
    OnboardingView slidingView(fresh);
    slidingView.setLayoutDirection(c.direction);
    QPointer<QWidget> welcome = slidingView.currentPage();

    fresh->advance();
    runtime.advanceBy(100ms);
    ASSERT_TRUE(slidingView.isSliding());
    // Multiplying by the sign makes positive mean toward the trailing edge: right for left to
    // right, left for right to left.
    const int entering = slidingView.currentPage()->x() * c.trailingSign;
    const int leaving = welcome->x() * c.trailingSign;
    EXPECT_GT(entering, 0);
    EXPECT_LT(entering, 700);
    EXPECT_LT(leaving, 0);
    // placePages puts the current page at direction × 700 − offset and the leaving one at −offset;
    // at offset 140 left to right they sit at 560 and −140, 700 apart.
    EXPECT_EQ(entering - leaving, 700) << "the two pages move as one strip";

    runtime.advanceBy(400ms);
    EXPECT_FALSE(slidingView.isSliding());
    EXPECT_EQ(slidingView.currentPage()->pos(), QPoint(0, 0));
    // The leaving page is deleted when the slide completes, which the QPointer reports as null.
    EXPECT_TRUE(welcome.isNull());
  }
}

TEST_F(GrantedOnboardingTest, AStepChangeDuringASlideFinishesItFirst) {
  QPointer<QWidget> welcome = view->currentPage();
  coordinator->advance();
  runtime.advanceBy(100ms);
  QPointer<QWidget> accessibility = view->currentPage();

  // The running slide is finished first, deleting the welcome page at once; the accessibility page
  // becomes the leaving one and goes when the new slide ends.
  coordinator->advance();

  EXPECT_TRUE(welcome.isNull());
  EXPECT_FALSE(accessibility.isNull());
  runtime.advanceBy(StepSlide::kDuration);
  EXPECT_TRUE(accessibility.isNull());
  EXPECT_EQ(view->currentPage()->pos(), QPoint(0, 0));
}

TEST_F(MissingScreenRecordingTest, AViewClosedMidSlideLeavesNoObserverBehind) {
  // Counted before the screen recording step adds its activation observer.
  const std::size_t managerObservers = desktop.defaultCenterSim().observerCount();
  ASSERT_TRUE(press("Get Started"));
  ASSERT_TRUE(press("Next"));
  runtime.advanceBy(100ms);
  ASSERT_TRUE(view->isSliding());

  // Destroying the view mid-slide deletes both the leaving and the current page, ending their
  // subscriptions and removing the activation observer.
  view.reset();
  EXPECT_EQ(permissions->changes().subscriberCount(), 0u);
  EXPECT_EQ(desktop.defaultCenterSim().observerCount(), managerObservers);

  // Later permission changes must reach no destroyed page, so no window hook runs.
  desktop.setAccessibilityTrusted(false);
  desktop.setScreenRecordingGranted(true);
  runtime.advanceBy(2s);
  EXPECT_THAT(windowCalls, IsEmpty());
}

}  // namespace
}  // namespace lumora::app
