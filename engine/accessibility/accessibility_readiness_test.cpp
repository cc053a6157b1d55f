/*
 * Checks isAccessibilityReady() on the simulated desktop. The fixture supplies a Finder process,
 * windows that can be opened, closed or hung, and a clock the tests read with `elapsed()` and move
 * with `runtime.advanceBy`.
 */
#include "engine/accessibility/accessibility_readiness.h"

#include <gtest/gtest.h>

#include "engine/accessibility/testing/sim_desktop_fixture.h"

namespace vitrail {
namespace {

using lumora::platform::sim::SimDesktopOptions;
using lumora::platform::sim::WindowSpec;
using lumora::runtime::seconds;
using testing::windowSpec;

class AccessibilityReadinessTest : public testing::SimDesktopTest {
 protected:
  explicit AccessibilityReadinessTest(SimDesktopOptions options = {}) : SimDesktopTest(std::move(options)) {}

  // Dereferences the optional pid, so only fixtures that start a Finder may call it.
  Pid finder() const { return *desktop.finderPid(); }
};

TEST_F(AccessibilityReadinessTest, ReadyWhenTheFinderListsAWindow) {
  desktop.openWindow(finder(), windowSpec("Documents"));
  EXPECT_TRUE(isAccessibilityReady());
}

TEST_F(AccessibilityReadinessTest, NotReadyWhenTheFinderHasNoWindow) {
  // `auto` copies the window list, so closing windows cannot disturb the loop over it.
  const auto windows = desktop.process(finder())->windows;
  for (auto window : windows) desktop.closeWindow(window);
  EXPECT_FALSE(isAccessibilityReady());
}

// The probe waits at most its own second per call, not the engine's longer default.
TEST_F(AccessibilityReadinessTest, HungFinderIsNotReadyAfterOneSecond) {
  desktop.openWindow(finder(), windowSpec("Documents"));
  // A 2-second system-wide timeout shows that the probe's own 1-second timeout is what limits the
  // wait.
  ASSERT_TRUE(AXElement::systemWide().setMessagingTimeout(2.0f));
  desktop.hang(finder());
  EXPECT_FALSE(isAccessibilityReady());
  EXPECT_EQ(elapsed(), seconds(1.0));
}

// A Finder that answers again after a while: the first probe gives up, a later one passes.
TEST_F(AccessibilityReadinessTest, FinderThatAnswersAgainBecomesReady) {
  desktop.openWindow(finder(), windowSpec("Documents"));
  // The Finder answers again 1.5 s from now. The first probe spends its 1-second timeout, and
  // after one more second the clock stands at 2 s, past the hang.
  desktop.hang(finder(), seconds(1.5));
  EXPECT_FALSE(isAccessibilityReady());
  runtime.advanceBy(seconds(1.0));
  EXPECT_TRUE(isAccessibilityReady());
}

class AccessibilityReadinessWithoutFinderTest : public AccessibilityReadinessTest {
 protected:
  AccessibilityReadinessWithoutFinderTest() : AccessibilityReadinessTest(withoutFinder()) {}

  static SimDesktopOptions withoutFinder() {
    SimDesktopOptions options;
    options.withFinder = false;
    return options;
  }
};

TEST_F(AccessibilityReadinessWithoutFinderTest, NotReadyWithoutAFinder) { EXPECT_FALSE(isAccessibilityReady()); }

}  // namespace
}  // namespace vitrail
