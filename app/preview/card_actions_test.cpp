#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/preview/testing/panel_on_desktop_test.h"
#include "platform/sim/peripherals/sim_events.h"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using platform::Rect;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The visible frame of the display in top-left coordinates: below the menu bar, above the Dock.
const Rect kVisibleFrame{{0, 25}, {1440, 811}};

// Notes with "Back" behind "Front": the panel shows Front's card first.
class CardActionsTest : public testing::PanelOnDesktopTest {
 protected:
  CardActionsTest() {
    back = open("Back", kBackFrame);
    front = open("Front", {{300, 200}, {600, 400}});
  }
  static std::string actionLine(const std::string& action, platform::WindowNumber window, bool minimized) {
    return "[PreviewPanel] action=" + action + " windowID=" + std::to_string(window) +
           " isMinimized=" + (minimized ? "true" : "false");
  }

  static constexpr Rect kBackFrame{{100, 100}, {800, 600}};
  platform::WindowNumber back = 0;
  platform::WindowNumber front = 0;
};

// --- Swipes ---

struct Gesture {
  std::string name;
  std::vector<double> deltas;
  bool precise = true;
  platform::ScrollPhase end = platform::ScrollPhase::ended;
  // The lines it prints ("action" for the action line of its direction); then whether Front ends
  // minimized or zoomed.
  std::vector<std::string> lines;
  bool minimized = false;
  bool zoomed = false;
};

void PrintTo(const Gesture& g, std::ostream* os) { *os << g.name; }

class SwipeOverACard : public CardActionsTest, public ::testing::WithParamInterface<Gesture> {};

// Only a precise gesture whose deltas sum to more than 30 either way, ended (not cancelled), acts;
// the line shows the sum truncated towards zero.
TEST_P(SwipeOverACard, ActsOnlyBeyondTheThreshold) {
  const Gesture& g = GetParam();
  show();
  pointerOntoCard(0);
  lines.clear();
  swipe(g.deltas, g.precise, g.end);
  // "action" stands for the action line of the swipe's direction.
  const std::string action = actionLine(g.zoomed ? "swipeRestoreOrMaximize" : "swipeMinimize", front, false);
  std::vector<std::string> expected;
  for (const std::string& line : g.lines) expected.push_back(line == "action" ? action : line);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(controller->accumulatedSwipeDeltaY(), 0);
  settle();
  EXPECT_EQ(windowState(front).spec.minimized, g.minimized);
  EXPECT_EQ(windowState(front).spec.frame == kVisibleFrame, g.zoomed);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, SwipeOverACard,
    ::testing::Values(
        Gesture{"Down", {-12, -12, -12.5}, true, platform::ScrollPhase::ended,
                {"[Swipe] DOWN on Front (Δy=-36)", "action"}, true},
        Gesture{"UpJustBeyond", {10, 10, 10.5}, true, platform::ScrollPhase::ended,
                {"[Swipe] UP on Front (Δy=30)", "action"}, false, true},
        Gesture{"ExactlyThirty", {10, 10, 10}, true, platform::ScrollPhase::ended, {}},
        Gesture{"ExactlyThirtyDown", {-15, -15}, true, platform::ScrollPhase::ended, {}},
        Gesture{"MouseWheel", {-50, -50}, false, platform::ScrollPhase::ended, {}},
        Gesture{"Cancelled", {-50}, true, platform::ScrollPhase::cancelled, {}}),
    [](const auto& gesture) { return gesture.param.name; });

// A swipe that passes the threshold with no card under the pointer says so and starts afresh.
TEST_F(CardActionsTest, ASwipeBesideTheCardsFindsNoWindow) {
  show();
  pointerTo(onPanel({4, 4}));  // the panel's corner, outside every card
  lines.clear();
  swipe({-20, -20});
  EXPECT_THAT(lines, ElementsAre("[Swipe] threshold passed but no hoveredCardWindow"));
  swipe({-20});
  EXPECT_THAT(lines, ElementsAre("[Swipe] threshold passed but no hoveredCardWindow"));
  EXPECT_FALSE(windowState(front).spec.minimized);
}

// A monitor installed at each show and removed on hiding: one at a time, so one gesture counts once.
TEST_F(CardActionsTest, ShowingThePanelAgainKeepsOneScrollMonitor) {
  const std::size_t before = desktop.eventsSim().installedMonitorCount();
  show();
  controller->showPreview(application(notes), load(notes), Rect{{8, 300}, {120, 120}});
  controller->showPreview(application(notes), load(notes), std::nullopt);
  runtime.advanceBy(1s);
  EXPECT_EQ(desktop.eventsSim().installedMonitorCount(), before + 1);
  pointerOntoCard(0);
  lines.clear();
  swipe({-20, -20});
  EXPECT_THAT(lines, ElementsAre("[Swipe] DOWN on Front (Δy=-40)", actionLine("swipeMinimize", front, false)));
  controller->hidePanel();
  EXPECT_EQ(desktop.eventsSim().installedMonitorCount(), before);
  EXPECT_FALSE(controller->hasScrollMonitor());
}

// The cards are rebuilt under a pointer that has not moved: no card shows a hover until the
// pointer moves, yet the hovered card's record follows its window, so the next swipe acts on the
// window as it is now (minimized) and down then up again restores it.
TEST_F(CardActionsTest, ASwipeDownAndBackUpInPlaceRestoresTheWindow) {
  show();
  pointerOntoCard(0);
  swipe({-40});
  settle();
  ASSERT_TRUE(windowState(front).spec.minimized);
  ASSERT_EQ(view().cardWindow(0).id, front);
  EXPECT_FALSE(view().cardIsHovered(0));
  ASSERT_TRUE(controller->hoveredCardWindow());
  EXPECT_TRUE(controller->hoveredCardWindow()->isMinimized);
  lines.clear();
  swipe({40});
  EXPECT_THAT(lines, ElementsAre("[Swipe] UP on Front (Δy=40)", actionLine("swipeRestoreOrMaximize", front, true)));
  settle();
  EXPECT_FALSE(windowState(front).spec.minimized);
  EXPECT_EQ(windowState(front).spec.frame, (Rect{{300, 200}, {600, 400}}));
  // The pointer moving on shows the hover of the card it is over.
  const platform::Point centre = cardCentre(0);
  pointerTo({centre.x + 1, centre.y});
  EXPECT_TRUE(view().cardIsHovered(0));
  pointerOntoCard(1);
  EXPECT_FALSE(view().cardIsHovered(0));
  EXPECT_TRUE(view().cardIsHovered(1));
  EXPECT_EQ(controller->hoveredCardWindow()->id, back);
}

// A new window widens the panel, which is centred on its Dock icon again: the card the pointer
// rested on moved from under it, so a swipe there finds no window.
TEST_F(CardActionsTest, ACardMovedFromUnderTheRestingPointerIsLeft) {
  show();
  pointerOntoCard(0);
  open("Third", {{150, 120}, {600, 400}});
  ASSERT_EQ(view().cardCount(), 3);
  EXPECT_FALSE(controller->hoveredCardWindow());
  lines.clear();
  swipe({-40});
  EXPECT_THAT(lines, ElementsAre("[Swipe] threshold passed but no hoveredCardWindow"));
}

// --- Buttons and swipes on a minimized window ---

class MinimizedCardTest : public CardActionsTest {
 protected:
  MinimizedCardTest() {
    hidden = open("Hidden", {{200, 150}, {500, 300}}, true);
    show();
    card = cardOf(hidden);
    EXPECT_LT(card, view().cardCount());
    lines.clear();
  }
  platform::WindowNumber hidden = 0;
  int card = 0;
};

TEST_F(MinimizedCardTest, SwipingDownOnlySchedulesTheBackupRefresh) {
  pointerOntoCard(card);
  swipe({-40});
  EXPECT_THAT(lines, ElementsAre("[Swipe] DOWN on Hidden (Δy=-40)", actionLine("swipeMinimize", hidden, true)));
  runtime.advanceBy(1499ms);
  EXPECT_TRUE(windowState(hidden).spec.minimized);
  runtime.advanceBy(1ms);
  EXPECT_THAT(lines, ElementsAre("[Swipe] DOWN on Hidden (Δy=-40)", actionLine("swipeMinimize", hidden, true),
                                 "[PreviewPanel] refresh fired (backup), windows=3",
                                 "[PreviewPanel] refresh skipped (signature unchanged)"));
}

// The Finder keeps the front: 0.12 s after the restore the window server is asked to bring it back.
TEST_F(MinimizedCardTest, MinimizeRestoresAndGivesTheFrontBack) {
  const platform::Pid finder = *desktop.finderPid();
  ASSERT_EQ(desktop.frontmostPid(), finder);
  clickButton(card, WindowAction::minimize);
  EXPECT_THAT(lines, ElementsAre(actionLine("minimize", hidden, true)));
  EXPECT_FALSE(windowState(hidden).spec.minimized);
  runtime.advanceBy(119ms);
  EXPECT_THAT(desktop.frontProcessCalls(), IsEmpty());
  runtime.advanceBy(1ms);
  ASSERT_EQ(desktop.frontProcessCalls().size(), 1u);
  EXPECT_EQ(desktop.frontProcessCalls()[0].pid, finder);
  EXPECT_EQ(desktop.frontProcessCalls()[0].window, 0u);
  EXPECT_EQ(desktop.frontProcessCalls()[0].options, 0x200u);
}

// Without the window server's process lookup the window is only restored.
TEST_F(MinimizedCardTest, WithoutTheProcessLookupARestoreOnlyRestores) {
  desktop.setPrivateCallMissing(platform::sim::PrivateCall::getProcessForPID, true);
  pointerOntoCard(card);
  swipe({40});
  runtime.advanceBy(1s);
  EXPECT_FALSE(windowState(hidden).spec.minimized);
  EXPECT_THAT(desktop.frontProcessCalls(), IsEmpty());
}

// A minimized window is restored first; closing or zooming it waits 0.25 s for it to come back.
TEST_F(MinimizedCardTest, CloseAndZoomWaitForTheRestore) {
  clickButton(card, WindowAction::zoom);
  EXPECT_FALSE(windowState(hidden).spec.minimized);
  runtime.advanceBy(249ms);
  EXPECT_EQ(windowState(hidden).spec.frame, (Rect{{200, 150}, {500, 300}}));
  runtime.advanceBy(1ms);
  EXPECT_EQ(windowState(hidden).spec.frame, kVisibleFrame);

  desktop.setWindowMinimized(hidden, true);
  settle();
  const int minimizedCard = cardOf(hidden);
  ASSERT_TRUE(view().cardWindow(minimizedCard).isMinimized);
  clickButton(minimizedCard, WindowAction::close);
  EXPECT_FALSE(windowState(hidden).spec.minimized);
  runtime.advanceBy(249ms);
  EXPECT_TRUE(desktop.window(hidden));
  runtime.advanceBy(1ms);
  EXPECT_FALSE(desktop.window(hidden));
}

// --- Buttons on an ordinary window ---

TEST_F(CardActionsTest, TheCloseButtonClosesTheWindowAndTheRefreshDropsItsCard) {
  show();
  lines.clear();
  clickButton(0, WindowAction::close);
  EXPECT_FALSE(desktop.window(front));
  settle();
  EXPECT_EQ(lines.front(), actionLine("close", front, false));
  EXPECT_EQ(view().cardCount(), 1);
  EXPECT_EQ(view().cardWindow(0).id, back);
  // The panel shrank round its Dock icon, away from the pointer: no card is hovered any more, and
  // a swipe finds no window rather than the closed one.
  EXPECT_FALSE(view().cardIsHovered(0));
  EXPECT_FALSE(controller->hoveredCardWindow());
}

TEST_F(CardActionsTest, TheMinimizeButtonMinimizes) {
  show();
  clickButton(1, WindowAction::minimize);
  EXPECT_TRUE(windowState(back).spec.minimized);
  EXPECT_THAT(desktop.frontProcessCalls(), IsEmpty());
}

// Zooming fills the visible frame and remembers the old frame; zooming again puts it back and
// forgets it.
TEST_F(CardActionsTest, ZoomTwiceReturnsTheWindowToItsFrame) {
  show();
  clickButton(1, WindowAction::zoom);
  EXPECT_EQ(windowState(back).spec.frame, kVisibleFrame);
  EXPECT_EQ(controller->preZoomFrames().at(back), kBackFrame);
  settle();
  clickButton(1, WindowAction::zoom);
  EXPECT_EQ(windowState(back).spec.frame, kBackFrame);
  EXPECT_THAT(controller->preZoomFrames(), IsEmpty());
}

// A window that already fills the visible frame, and was not zoomed here, is "zoomed" in place:
// its frame is kept as the one to return to.
TEST_F(CardActionsTest, ZoomOfAWindowFillingTheVisibleFrameSavesItsFrame) {
  const platform::WindowNumber full = open("Full", {{2, 27}, {1438, 809}});
  show();
  ASSERT_EQ(view().cardWindow(0).id, full);
  clickButton(0, WindowAction::zoom);
  EXPECT_EQ(windowState(full).spec.frame, kVisibleFrame);
  EXPECT_EQ(controller->preZoomFrames().at(full), (Rect{{2, 27}, {1438, 809}}));
}

}  // namespace
}  // namespace lumora::app
