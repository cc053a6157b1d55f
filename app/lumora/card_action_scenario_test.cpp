// A card's buttons, trackpad swipes over a card and the large preview, played through the whole
// application: what the application prints, what becomes of the windows, and what it does when
// the window or its application misbehaves under the pointer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/lumora/testing/played_scenario.h"

namespace lumora::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::play;

// Notes behind the active Mail, with Ideas in front of Groceries, and the `extraWindows` of Notes;
// the user defaults as given. The pointer rests on Notes' Dock icon from 1 s on, so its panel
// shows from 1.4 s (faded in by 1.55 s).
std::string scenario(const std::string& timeline, const std::string& extraWindows = "",
                     const std::string& defaults = "{}") {
  return R"({"desktop": {"userDefaults": )" + defaults + R"(,
    "applications": [
      {"bundleId": "com.example.notes", "name": "Notes", "pid": 501,
       "windows": [{"number": 101, "title": "Groceries", "frame": [100, 100, 600, 400]},
                   {"number": 102, "title": "Ideas", "frame": [200, 150, 600, 400]})" +
         extraWindows + R"(]},
      {"bundleId": "com.example.mail", "name": "Mail", "pid": 502, "active": true,
       "windows": [{"number": 201, "title": "Inbox", "frame": [300, 150, 600, 400]}]}]},
    "timeline": [{"advance": 1}, {"pointer": {"dockItem": "com.example.notes"}}, {"advance": 0.5}, )" +
         timeline + "]}";
}

// Old, minimized, whose card comes first.
const std::string kMinimizedOld =
    R"(, {"number": 103, "title": "Old", "frame": [300, 200, 500, 300], "minimized": true})";

TEST(CardActions, ASwipeDownMinimizesTheHoveredCardsWindow) {
  const auto played = play(scenario(R"({"pointerToCard": 1}, {"swipe": {"deltaY": -45, "events": 3}},
    {"advance": 2}, {"print": "app"}, {"print": "windows"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.block("swipe dy=-45", 4),
              ElementsAre("t=1.500s swipe dy=-45 in 3 events", "t=1.500s [Swipe] DOWN on Ideas (Δy=-45)",
                          "t=1.500s [PreviewPanel] action=swipeMinimize windowID=102 isMinimized=false",
                          "  accessibility: AXWindowMiniaturized window 102 (Ideas) of Notes (501)"));
  // The engine reports the change; its refreshes mark the card and replace the backup refresh.
  EXPECT_TRUE(played.has("t=2.100s [PreviewPanel] refresh fired (event-driven), windows=2"));
  EXPECT_THAT(played.containing("refresh fired (backup)"), IsEmpty());
  // The pointer rests on the card that replaced it, which shows no hover until the pointer moves.
  EXPECT_TRUE(played.has("    card 1: 102 \"Ideas\" [minimized], shows image (dimmed, minimized badge)"));
  EXPECT_TRUE(played.has("  window 102 of 501 \"Ideas\" (200, 150, 600, 400) Space 1: offscreen, minimized"));
}

// Restoring a window by a swipe leaves Mail in front: the window server is asked to keep it there.
TEST(CardActions, ASwipeUpOnAMinimizedCardRestoresItsWindow) {
  const auto played = play(scenario(R"({"pointerToCard": 1}, {"swipe": {"deltaY": 45, "events": 3}},
    {"advance": 2}, {"print": "windows"}, {"print": "applications"})",
                                    kMinimizedOld));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.block("swipe dy=45", 4),
              ElementsAre("t=1.500s swipe dy=45 in 3 events", "t=1.500s [Swipe] UP on Old (Δy=45)",
                          "t=1.500s [PreviewPanel] action=swipeRestoreOrMaximize windowID=103 isMinimized=true",
                          "  accessibility: AXWindowDeminiaturized window 103 (Old) of Notes (501)"));
  EXPECT_TRUE(played.has("  window 103 of 501 \"Old\" (300, 200, 500, 300) Space 1: onscreen, main"));
  EXPECT_TRUE(played.has("  app 502 Mail (com.example.mail) regular active"));
  EXPECT_THAT(played.containing("NSWorkspaceDidActivateApplicationNotification"), IsEmpty());
}

// Closing runs through the engine; the engine's events refresh the panel before the backup would.
TEST(CardActions, TheCloseButtonClosesTheWindowAndTheEnginesEventsRefreshThePanel) {
  const auto played =
      play(scenario(R"({"clickCardButton": {"card": 1, "button": "close"}}, {"advance": 2}, {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.block("click the close button", 2),
              ElementsAre("t=1.500s click the close button of card 1",
                          "t=1.500s [PreviewPanel] action=close windowID=102 isMinimized=false"));
  EXPECT_TRUE(played.has("t=1.650s [PreviewPanel] event=disappeared(id=102) expectedPID=501 relevant=true"));
  EXPECT_THAT(played.containing("refresh fired"),
              ElementsAre("t=1.850s [PreviewPanel] refresh fired (event-driven), windows=1"));
  EXPECT_THAT(played.block("panel:", 3),
              ElementsAre("  panel: shown for Notes (501), anchored at its Dock icon, frame (558.5, 625, 219, 199) "
                          "top-left, (558.5, 76, 219, 199) bottom-left, alpha 1.00",
                          "    card 1: 101 \"Groceries\" [active], shows image", "  large preview: hidden"));
}

// Zoom fills the screen's visible frame (below the menu bar, above the Dock); zoom again restores.
TEST(CardActions, ZoomThenZoomAgainReturnsTheWindowToItsFrame) {
  const auto played = play(scenario(R"({"clickCardButton": {"card": 1, "button": "zoom"}}, {"advance": 2},
    {"print": "windows"}, {"clickCardButton": {"card": 1, "button": "zoom"}}, {"advance": 2}, {"print": "windows"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("action="),
              ElementsAre("t=1.500s [PreviewPanel] action=zoom windowID=102 isMinimized=false",
                          "t=3.500s [PreviewPanel] action=zoom windowID=102 isMinimized=false"));
  EXPECT_THAT(played.block("window 102", 1, played.find("t=3.500s windows")),
              ElementsAre("  window 102 of 501 \"Ideas\" (0, 25, 1440, 811) Space 1: onscreen, main"));
  EXPECT_THAT(played.block("window 102", 1, played.find("t=5.500s windows")),
              ElementsAre("  window 102 of 501 \"Ideas\" (200, 150, 600, 400) Space 1: onscreen, main"));
}

// Resting on a card shows the window's image over its own frame after "fullSizeDelay", in a panel
// of the application's own that takes no input.
TEST(CardActions, TheLargePreviewAppearsAfterTheDelayOverTheWindow) {
  const auto played = play(scenario(R"({"pointerToCard": 1}, {"advance": 0.4}, {"print": "app"},
    {"advance": 0.6}, {"print": "app"}, {"screenshot": "large.png"})",
                                    "", R"({"showFullSizePreview": true, "fullSizeDelay": 0.5})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.block("large preview:", 1, played.find("t=1.900s app")), ElementsAre("  large preview: hidden"));
  const auto shown = played.find("t=2.500s app");
  EXPECT_THAT(played.block("own windows", 1, shown),
              ElementsAre("  own windows (front to back): \"\" (455, 625, 426, 199); \"\" (200, 150, 600, 400);"));
  EXPECT_THAT(played.block("large preview:", 1, shown),
              ElementsAre("  large preview: window 102 at (200, 150, 600, 400), alpha 1.00"));
  EXPECT_TRUE(std::filesystem::exists(played.folder / "out" / "large.png"));
}

// --- Faults ---

// The card still stands for a window that closed a moment ago: its button reaches an element that
// no longer answers, which changes nothing; the engine's refresh then drops the card.
TEST(CardActionFaults, AWindowClosedBetweenTheHoverAndTheButtonLeavesOnlyItsCard) {
  const auto played = play(scenario(R"({"pointerToCard": 1}, {"window": {"action": "close", "number": 102}},
    {"clickCardButton": {"card": 1, "button": "minimize"}}, {"advance": 2}, {"print": "app"}, {"print": "windows"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("[PreviewPanel] action="),
              ElementsAre("t=1.500s [PreviewPanel] action=minimize windowID=102 isMinimized=false"));
  EXPECT_THAT(played.containing("refresh fired"),
              ElementsAre("t=1.850s [PreviewPanel] refresh fired (event-driven), windows=1"));
  EXPECT_TRUE(played.has("    card 1: 101 \"Groceries\" [active], shows image"));
  EXPECT_TRUE(played.has("  window 101 of 501 \"Groceries\" (100, 100, 600, 400) Space 1: onscreen, main"));
}

// Each button of a hung application holds the application up for one accessibility timeout (2 s)
// at most: the zoom's frame read fails and nothing moves; the minimize write fails as the hang
// ends. The backup refresh follows the last action.
TEST(CardActionFaults, AButtonOfAHungApplicationIsBoundedByTheAccessibilityTimeout) {
  const auto played = play(scenario(R"({"fault": {"hang": {"pid": 501, "for": 5}}},
    {"clickCardButton": {"card": 1, "button": "zoom"}}, {"print": {"comment": "zoom done"}},
    {"clickCardButton": {"card": 1, "button": "minimize"}}, {"print": {"comment": "minimize done"}},
    {"advance": 2}, {"print": "windows"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(played.has("t=3.500s # zoom done"));
  EXPECT_TRUE(played.has("t=5.500s # minimize done"));
  EXPECT_THAT(played.containing("refresh fired"),
              ElementsAre("t=7.000s [PreviewPanel] refresh fired (backup), windows=2"));
  EXPECT_TRUE(played.has("  window 102 of 501 \"Ideas\" (200, 150, 600, 400) Space 1: onscreen, main"));
}

// Too short a swipe, or the same gesture from a classic mouse wheel, does nothing.
TEST(CardActionFaults, ASwipeShortOfTheThresholdOrFromAWheelDoesNothing) {
  const auto played = play(scenario(R"({"pointerToCard": 1}, {"swipe": {"deltaY": -30, "events": 3}},
    {"scroll": {"deltaY": 0, "precise": false, "phase": "began"}},
    {"scroll": {"deltaY": -60, "precise": false, "phase": "changed"}},
    {"scroll": {"deltaY": 0, "precise": false, "phase": "ended"}}, {"advance": 2}, {"print": "windows"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("[Swipe]"), IsEmpty());
  EXPECT_THAT(played.containing("[PreviewPanel]"), IsEmpty());
  EXPECT_TRUE(played.has("  window 102 of 501 \"Ideas\" (200, 150, 600, 400) Space 1: onscreen, main"));
}

}  // namespace
}  // namespace lumora::app
