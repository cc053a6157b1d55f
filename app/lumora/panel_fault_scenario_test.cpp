// The preview panel when the desktop misbehaves under it, played through the whole application:
// windows and applications that go while the panel shows them, a hung application, a failed
// capture, a Dock whose icon frame cannot be read. The application keeps running and the panel
// shows what is left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/lumora/testing/played_scenario.h"

namespace lumora::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::play;

// Notes behind the active Mail, with Ideas in front of Groceries; the faults as given. The pointer
// rests on Notes' Dock icon from 1 s on, so its panel shows from 1.4 s.
std::string scenario(const std::string& faults, const std::string& timeline) {
  return R"({"desktop": {"faults": )" + faults + R"(,
    "applications": [
      {"bundleId": "com.example.notes", "name": "Notes", "pid": 501,
       "windows": [{"number": 101, "title": "Groceries", "frame": [100, 100, 600, 400]},
                   {"number": 102, "title": "Ideas", "frame": [200, 150, 600, 400]}]},
      {"bundleId": "com.example.mail", "name": "Mail", "pid": 502, "active": true,
       "windows": [{"number": 201, "title": "Inbox", "frame": [300, 150, 600, 400]}]}]},
    "timeline": [{"advance": 1}, {"pointer": {"dockItem": "com.example.notes"}}, )" + timeline + "]}";
}

const std::string kTwoCardsFrame = "frame (455, 625, 426, 199) top-left, (455, 76, 426, 199) bottom-left";

// Clicked before the refresh caught up: the engine's bring to front reaches the closed window's
// element, which no longer answers (a failure it does not report), and activates Notes, whose
// remaining window comes to the front.
TEST(PanelFaults, ACardOfAWindowClosedMeanwhileActivatesItsApplication) {
  const auto played = play(scenario("[]", R"({"advance": 0.5},
    {"window": {"action": "close", "number": 102}}, {"clickCard": 1},
    {"advance": 0.5}, {"print": "app"}, {"print": "windows"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(
      played.block("click card 1", 4),
      ElementsAre("t=1.500s click card 1", "  workspace: NSWorkspaceDidDeactivateApplicationNotification Mail (502)",
                  "  workspace: NSWorkspaceDidActivateApplicationNotification Notes (501)",
                  "t=1.500s [DockClick] workspace activated Notes pid=501"));
  EXPECT_THAT(played.containing("[PreviewPanel]"), IsEmpty());
  EXPECT_TRUE(played.has("  panel: hidden"));
  EXPECT_THAT(
      played.block("t=2.000s windows", 3),
      ElementsAre("t=2.000s windows", "  window 101 of 501 \"Groceries\" (100, 100, 600, 400) Space 1: onscreen, main",
                  "  window 201 of 502 \"Inbox\" (300, 150, 600, 400) Space 1: onscreen, main"));
}

// The engine reports the closed window; 0.2 s after its last event the refresh drops the card and
// the narrower panel is centred on the icon again.
TEST(PanelFaults, AWindowClosedWhileThePanelShowsLosesItsCardAtTheRefresh) {
  const auto played = play(scenario("[]", R"({"advance": 0.5}, {"print": "app"},
    {"window": {"action": "close", "number": 102}}, {"advance": 0.5}, {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(
      played.has("  panel: shown for Notes (501), anchored at its Dock icon, " + kTwoCardsFrame + ", alpha 0.84"));
  EXPECT_THAT(played.containing("[PreviewPanel]"),
              ElementsAre("t=1.600s [PreviewPanel] event=changed(id=101) expectedPID=501 relevant=true",
                          "t=1.600s [PreviewPanel] event=changed(id=101) expectedPID=501 relevant=true",
                          "t=1.650s [PreviewPanel] event=disappeared(id=102) expectedPID=501 relevant=true",
                          "t=1.850s [PreviewPanel] refresh fired (event-driven), windows=1"));
  EXPECT_THAT(played.block("panel:", 2, played.find("t=2.000s app")),
              ElementsAre("  panel: shown for Notes (501), anchored at its Dock icon, frame (558.5, 625, 219, 199) "
                          "top-left, (558.5, 76, 219, 199) bottom-left, alpha 1.00",
                          "    card 1: 101 \"Groceries\" [active], shows image"));
}

TEST(PanelFaults, AnApplicationThatQuitsEmptiesItsPanelWhichHides) {
  const auto played =
      play(scenario("[]", R"({"advance": 0.5}, {"terminate": 501}, {"advance": 0.5}, {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("[PreviewPanel]"),
              ElementsAre("t=1.500s [PreviewPanel] event=disappeared(id=102) expectedPID=501 relevant=true",
                          "t=1.500s [PreviewPanel] event=disappeared(id=101) expectedPID=501 relevant=true",
                          "t=1.700s [PreviewPanel] refresh fired (event-driven), windows=0"));
  EXPECT_THAT(played.block("panel:", 1, played.find("t=2.000s app")), ElementsAre("  panel: hidden"));
}

// Notes hangs for 3 s as Groceries' card is clicked; the panel goes with the click. Bringing the
// window forward runs off the main thread, each accessibility call to Notes waiting out the
// engine's 2 s timeout while the hang lasts: the minimized read ends at 3.5 s, when the window
// server call brings Notes forward; the raise fails at 5.5 s, and the fallback, with the hang
// over, raises Groceries and activates Notes.
TEST(PanelFaults, ACardClickOnAHungApplicationIsBoundedByTheAccessibilityTimeout) {
  const auto played = play(scenario("[]", R"({"advance": 0.5}, {"fault": {"hang": {"pid": 501, "for": 3}}},
    {"clickCard": 2}, {"print": "app"}, {"print": "windows"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("[DockClick]"), ElementsAre("t=3.500s [DockClick] workspace activated Notes pid=501"));
  const auto printed = played.find("t=5.600s app");
  ASSERT_LT(printed, played.lines.size());
  EXPECT_THAT(played.block("panel:", 1, printed), ElementsAre("  panel: hidden"));
  EXPECT_THAT(
      played.block("t=5.600s windows", 4),
      ElementsAre("t=5.600s windows", "  window 101 of 501 \"Groceries\" (100, 100, 600, 400) Space 1: onscreen, main",
                  "  window 201 of 502 \"Inbox\" (300, 150, 600, 400) Space 1: onscreen, main",
                  "  window 102 of 501 \"Ideas\" (200, 150, 600, 400) Space 1: onscreen"));
}

// The card of a window that cannot be captured keeps its progress indicator; the other shows its
// picture.
TEST(PanelFaults, AFailedCaptureLeavesItsCardWithAProgressIndicator) {
  const auto played = play(scenario(R"([{"capture": {"window": 102, "fault": "fail"}}])",
                                    R"({"advance": 0.5}, {"advance": 3}, {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.block("panel:", 3), ElementsAre("  panel: shown for Notes (501), anchored at its Dock icon, " +
                                                         kTwoCardsFrame + ", alpha 1.00",
                                                     "    card 1: 102 \"Ideas\" [active], shows progress indicator",
                                                     "    card 2: 101 \"Groceries\", shows image"));
}

// A Dock restarted by its user is followed again, with one line: the pointer back on Notes' icon
// opens its panel once more.
TEST(PanelFaults, ADockThatStartsAgainIsFollowedAgain) {
  const auto played = play(scenario("[]", R"({"advance": 0.5}, {"pointer": {"to": [700, 300]}}, {"advance": 0.5},
    {"relaunch": 301}, {"advance": 0.5}, {"pointer": {"dockItem": "com.example.notes"}}, {"advance": 0.5},
    {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("[DockMonitor]"),
              ElementsAre("t=2.000s [DockMonitor] The Dock started again (pid 305); hovering follows it."));
  const auto printed = played.find("t=3.000s app");
  ASSERT_LT(printed, played.lines.size());
  EXPECT_THAT(played.block("panel:", 1, printed), ElementsAre(::testing::StartsWith("  panel: shown for Notes (501)")));
}

// The Dock stops answering (or goes) after the hover was seen and before the panel shows: without
// the icon's frame the panel is centred along the Dock's edge. A hung Dock holds the show back by
// the 2 s accessibility timeout; a Dock that quit no longer keeps its strip of the screen, so the
// panel sits 12 points above the 4-point edge the placement assumes at least.
struct DockFault {
  std::string name;
  std::string step;
  // The stamped `app` line and the panel line under it.
  std::string printed;
  std::string panel;
};

void PrintTo(const DockFault& f, std::ostream* os) { *os << f.name; }

class UnreadableDockIcon : public ::testing::TestWithParam<DockFault> {};

TEST_P(UnreadableDockIcon, CentresThePanelAlongTheDockEdge) {
  const DockFault& f = GetParam();
  const auto played = play(
      scenario("[]", R"({"advance": 0.3}, )" + f.step + R"(, {"advance": 0.2}, {"advance": 0.2}, {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  const auto printed = played.find(f.printed);
  ASSERT_LT(printed, played.lines.size());
  EXPECT_THAT(played.block("panel:", 1, printed), ElementsAre(f.panel));
  // The hover itself was seen before the Dock failed.
  EXPECT_LT(played.find("hover: icon com.example.notes (shown)"), played.lines.size());
}

INSTANTIATE_TEST_SUITE_P(
    PanelFaults, UnreadableDockIcon,
    ::testing::Values(
        DockFault{"HungDock", R"({"fault": {"hang": {"pid": 301}}})", "t=3.600s app",
                  "  panel: shown for Notes (501), anchored at its Dock icon, frame (507, 625, 426, 199) top-left, "
                  "(507, 76, 426, 199) bottom-left, alpha 1.00"},
        DockFault{"DockQuit", R"({"terminate": 301})", "t=1.700s app",
                  "  panel: shown for Notes (501), anchored at its Dock icon, frame (507, 685, 426, 199) top-left, "
                  "(507, 16, 426, 199) bottom-left, alpha 1.00"}),
    [](const ::testing::TestParamInfo<DockFault>& tested) { return tested.param.name; });

}  // namespace
}  // namespace lumora::app
