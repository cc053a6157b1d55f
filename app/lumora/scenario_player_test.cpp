// The whole application played through scenario files: the real delegate, onboarding, the Dock
// monitor and the status item on the simulated desktop, in virtual time. Each scenario plays in a
// process of its own, as `lumora --scenario` (the engine's shared facade lives for the process).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/lumora/testing/played_scenario.h"

namespace lumora::app {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::play;

// A desktop with one application with two windows in the Dock; the permissions as given.
std::string desktop(bool accessibility, bool screenRecording) {
  return std::string(R"({"displays": [{"id": 1, "frame": [0, 0, 1440, 900], "spaces": [1]}],
    "permissions": {"accessibility": )") + (accessibility ? "true" : "false") + R"(, "screenRecording": )" +
         (screenRecording ? "true" : "false") + R"(},
    "applications": [{"bundleId": "com.example.notes", "name": "Notes", "pid": 501, "active": true,
      "windows": [{"number": 101, "title": "Groceries", "frame": [100, 100, 600, 400]},
                  {"number": 102, "title": "Ideas", "frame": [200, 150, 600, 400]}]}]})";
}

std::string scenario(bool accessibility, bool screenRecording, const std::string& timeline) {
  return R"({"desktop": )" + desktop(accessibility, screenRecording) + R"(, "timeline": )" + timeline + "}";
}

TEST(ScenarioPlayer, GrantedAccessibilityBootstrapsWithoutOnboardingWhateverScreenRecording) {
  const auto played = play(scenario(true, false, R"([{"print": "app"}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(played.has("t=0.000s [Onboarding gate] AX=true SR=false → bootstrap"));
  EXPECT_THAT(played.lines, Contains("  onboarding: none"));
  EXPECT_THAT(played.lines, Contains(HasSubstr("dock monitor: Dock pid 301, global monitor on, local monitor on")));
  EXPECT_THAT(played.lines, Contains(HasSubstr("application: bootstrapped, activation policy accessory")));
}

TEST(ScenarioPlayer, MissingAccessibilityShowsOnboardingAndWalkingThroughItBootstraps) {
  const auto played = play(scenario(false, false, R"([
    {"print": "app"},
    {"pressButton": "Get Started"}, {"advance": 1},
    {"permission": {"accessibility": true}}, {"advance": 1.7},
    {"print": "app"},
    {"permission": {"screenRecording": true}}, {"advance": 1.5},
    {"pressButton": "Finish"},
    {"print": "app"}])"));
  EXPECT_EQ(played.status, 0) << played.errors.size();
  EXPECT_TRUE(played.has("t=0.000s [Onboarding gate] AX=false SR=false → showOnboarding"));
  const auto first = played.find("onboarding: step welcome");
  ASSERT_LT(first, played.lines.size());
  EXPECT_THAT(played.lines[first], HasSubstr("floating key, buttons \"Get Started\""));
  // What a person reads on the step: its title and its text, line breaks escaped.
  EXPECT_THAT(played.block("onboarding:", 3, first),
              ElementsAre(played.lines[first], "    title: \"Welcome to Lumora 2\"",
                          "    text: \"Hover over any Dock icon to see live previews of its windows.\\nTo get started, we "
                          "need to set up a couple of system permissions.\""));
  // The Screen Recording step, its bold markup read as the plain text a person reads.
  EXPECT_TRUE(played.has("    title: \"Screen Recording Access\""));
  EXPECT_TRUE(played.has("    text: \"Lumora 2 uses Screen Recording to draw thumbnail previews of your open windows. "
                         "Without it, you'll still see the window list, but without thumbnails.\\n\\nClick Request "
                         "Access and enable Lumora 2 in the system dialog.\""));
  EXPECT_THAT(played.lines, Contains(HasSubstr("application: gated")));
  // The permission arrived while the Accessibility step showed: it advanced by itself.
  EXPECT_LT(played.find("onboarding: step screenRecording", first), played.lines.size());
  const auto last = played.find("application: bootstrapped", first);
  ASSERT_LT(last, played.lines.size());
  EXPECT_LT(played.find("onboarding: none", last), played.lines.size());
}

// Closing the window with its close button: bootstrapped only when Accessibility was granted by then.
class ClosingOnboarding : public ::testing::TestWithParam<bool> {};

TEST_P(ClosingOnboarding, DecidesOnAccessibility) {
  const bool granted = GetParam();
  const std::string grant = granted ? R"({"permission": {"accessibility": true}}, {"advance": 1.2},)" : "";
  const auto played = play(scenario(false, true, "[" + grant + R"({"closeWindow": "Welcome to Lumora 2"}, {"print": "app"}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.lines, Contains("  onboarding: none"));
  EXPECT_THAT(played.lines, Contains(HasSubstr(granted ? "application: bootstrapped" : "application: gated")));
}

INSTANTIATE_TEST_SUITE_P(ScenarioPlayer, ClosingOnboarding, ::testing::Values(false, true));

// A button of a step that slides in is pressed where it shows, as a person could press it: 0.15 s
// into the slide "Request Access" shows its left part (the window goes to the normal level so the
// system's dialog can come above it). Right after "Get Started" the new step has not come into
// the window yet, and the step leaving takes no input: those presses are refused with the reason
// instead of clicking beside the button.
struct SlidingPress {
  std::string name;
  std::string wait;
  std::string button;
  std::string refusal;  // empty: the press acts
};

void PrintTo(const SlidingPress& p, std::ostream* os) { *os << p.name; }

class PressDuringASlide : public ::testing::TestWithParam<SlidingPress> {};

TEST_P(PressDuringASlide, ActsWhereTheButtonShowsOrSaysWhyNot) {
  const SlidingPress& p = GetParam();
  const auto played = play(scenario(false, false, R"([{"pressButton": "Get Started"}, )" + p.wait +
                                                      R"({"pressButton": ")" + p.button + R"("}, {"print": "app"}])"));
  const auto refused = played.find("refused:");
  if (p.refusal.empty()) {
    EXPECT_EQ(played.status, 0);
    EXPECT_THAT(played.lines, Contains(HasSubstr("onboarding: step accessibility, window (370, 137, 700, 588) normal key")));
  } else {
    EXPECT_EQ(played.status, 2);
    ASSERT_LT(refused, played.lines.size());
    EXPECT_EQ(played.lines[refused], "  timeline[" + std::string(p.wait.empty() ? "1" : "2") + "] refused: " + p.refusal);
    EXPECT_THAT(played.lines, Contains(HasSubstr("onboarding: step accessibility, window (370, 137, 700, 588) floating key")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    ScenarioPlayer, PressDuringASlide,
    ::testing::Values(SlidingPress{"PartlyIn", R"({"advance": 0.15}, )", "Request Access", ""},
                      SlidingPress{"NotYetIn", "", "Request Access",
                                   "the button \"Request Access\" is outside the window's visible area"},
                      SlidingPress{"LeavingStep", R"({"advance": 0.15}, )", "Get Started",
                                   "the button \"Get Started\" takes no clicks"}),
    [](const auto& slide) { return slide.param.name; });

TEST(ScenarioPlayer, StatusMenuIsRebuiltWithTheCurrentPermissions) {
  const auto played = play(scenario(true, false, R"([
    {"clickStatusItem": true},
    {"permission": {"screenRecording": true}}, {"advance": 1.5},
    {"clickStatusItem": true},
    {"chooseMenuItem": "Send Feedback"},
    {"print": "app"}])"));
  EXPECT_EQ(played.status, 0);
  const auto first = played.find("menu:");
  ASSERT_LT(first + 3, played.lines.size());
  EXPECT_EQ(played.lines[first + 1], "    (disabled) ⚠︎ Screen Recording not granted");
  EXPECT_EQ(played.lines[first + 2], "    Open Settings…");
  EXPECT_EQ(played.lines[first + 3], "    —");
  const auto second = played.find("menu:", first + 1);
  ASSERT_LT(second + 9, played.lines.size());
  const std::vector<std::string> expected = {"    About Lumora 2",   "    Settings…  ⌘,",
                                             "    Send Feedback",    "    Check for Updates",
                                             "    More by Brightwell Software", "    —",
                                             "    Quit Lumora 2  ⌘q"};
  EXPECT_EQ(std::vector<std::string>(played.lines.begin() + static_cast<std::ptrdiff_t>(second) + 1,
                                     played.lines.begin() + static_cast<std::ptrdiff_t>(second) + 8),
            expected);
  EXPECT_THAT(played.lines, Contains("  opened URLs: https://brightwell.software/contact-us/"));
}

// The road of a hover: the pointer rests on the Dock icon, the panel shows the application's cards
// above it after the hover delay, the pointer crosses onto a card and the hover stays alive, a click
// on the card brings that window to the front and the panel goes; leaving everything for 0.2 s ends
// a later hover.
TEST(ScenarioPlayer, HoverShowsThePanelAndACardClickBringsThatWindowForward) {
  const auto played = play(scenario(true, true, R"([
    {"advance": 1},
    {"pointer": {"dockItem": "com.example.notes"}}, {"advance": 0.3}, {"print": "app"},
    {"advance": 0.2}, {"print": "app"},
    {"pointerToCard": 2}, {"advance": 0.5}, {"print": "app"},
    {"clickCard": 2}, {"advance": 0.5}, {"print": "app"}, {"print": "windows"},
    {"pointer": {"dockItem": "com.example.notes"}}, {"advance": 0.5},
    {"pointer": {"to": [700, 400]}}, {"advance": 0.1}, {"print": "app"},
    {"advance": 0.2}, {"print": "app"}])"));
  EXPECT_EQ(played.status, 0);
  const auto pending = played.find("hover: icon com.example.notes (pending)");
  ASSERT_LT(pending, played.lines.size());
  EXPECT_EQ(played.lines[pending + 1], "  panel: hidden");
  // Two cards of 240 × 160 above the icon (centred at x 694), 12 points above the 64-point Dock;
  // half-way through its 0.15 s fade.
  const std::string frame = "frame (481, 625, 426, 199) top-left, (481, 76, 426, 199) bottom-left";
  const auto shown = played.find("panel: shown for Notes (501)", pending);
  ASSERT_LT(shown + 2, played.lines.size());
  EXPECT_EQ(played.lines[shown], "  panel: shown for Notes (501), anchored at its Dock icon, " + frame + ", alpha 0.84");
  EXPECT_EQ(played.lines[shown + 1], "    card 1: 102 \"Ideas\" [active], shows image");
  EXPECT_EQ(played.lines[shown + 2], "    card 2: 101 \"Groceries\", shows image");
  // On the panel: the hover lives on, the card under the pointer is hovered.
  const auto over = played.find("hover: over the panel", shown);
  ASSERT_LT(over + 3, played.lines.size());
  EXPECT_EQ(played.lines[over + 1], "  panel: shown for Notes (501), anchored at its Dock icon, " + frame + ", alpha 1.00");
  EXPECT_EQ(played.lines[over + 3], "    card 2: 101 \"Groceries\" [hovered], shows image");
  // The click: the panel goes and Groceries is Notes' main window, in front.
  const auto clicked = played.find("click card 2", over);
  const auto after = played.find("panel:", clicked);
  ASSERT_LT(after + 3, played.lines.size());
  EXPECT_EQ(played.lines[after], "  panel: hidden");
  EXPECT_EQ(played.lines[after + 1], "  large preview: hidden");
  EXPECT_EQ(played.lines[after + 3], "  window 101 of 501 \"Groceries\" (100, 100, 600, 400) Space 1: onscreen, main");
  // A new hover shows Groceries first now; leaving ends it after the grace.
  const auto ending = played.find("hover: ending", after);
  ASSERT_LT(ending + 2, played.lines.size());
  EXPECT_EQ(played.lines[ending + 2], "    card 1: 101 \"Groceries\" [active], shows image");
  const auto idle = played.find("hover: idle", ending);
  ASSERT_LT(idle + 1, played.lines.size());
  EXPECT_EQ(played.lines[idle + 1], "  panel: hidden");
}

// The Dock monitor's permission error (here: the global monitor refused after bootstrap) reopens
// onboarding; completing it again only restarts the monitors, the engine starts once.
TEST(ScenarioPlayer, OnboardingAfterBootstrapRestartsMonitoringOnly) {
  const std::string json = R"({"desktop": {"permissions": {"accessibility": true, "screenRecording": true},
      "faults": [{"globalMonitors": {"refused": true}}]},
    "timeline": [{"print": "app"},
      {"fault": {"globalMonitors": {"refused": false}}},
      {"pressButton": "Get Started"}, {"advance": 1}, {"pressButton": "Next"}, {"advance": 1},
      {"pressButton": "Finish"}, {"print": "app"}]})";
  const auto played = play(json);
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(played.has("t=0.000s [DockMonitor] Failed to register global NSEvent monitor, check Accessibility permission."));
  const auto first = played.find("onboarding: step welcome");
  ASSERT_LT(first, played.lines.size());
  EXPECT_THAT(played.block("local monitor", 1, first), ElementsAre(HasSubstr("global monitor off, local monitor on")));
  const auto last = played.find("onboarding: none", first);
  ASSERT_LT(last, played.lines.size());
  EXPECT_THAT(played.block("local monitor", 1, last), ElementsAre(HasSubstr("global monitor on, local monitor on")));
  EXPECT_EQ(std::count_if(played.lines.begin(), played.lines.end(),
                          [](const std::string& l) { return l.find("Starting window tracking") != std::string::npos; }),
            1);
}

// A Stage Manager group hovered (with its previews switched on) shows the group's windows,
// anchored at the group, in the group's order.
TEST(ScenarioPlayer, StageManagerGroupHoverShowsItsWindowsAtTheGroup) {
  const std::string json = R"({"desktop": {
      "applications": [{"bundleId": "com.example.notes", "name": "Notes", "pid": 501, "active": true,
        "windows": [{"number": 101, "title": "Groceries", "frame": [300, 100, 600, 400]},
                    {"number": 102, "title": "Ideas", "frame": [320, 150, 600, 400]}]}],
      "stageManager": {"enabled": true, "groups": [[102, 101]]},
      "userDefaults": {"showStageManagerPreviews": true}},
    "timeline": [{"advance": 1}, {"pointer": {"stageGroup": 0}}, {"advance": 0.5}, {"print": "app"}]})";
  const auto played = play(json);
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.lines, Contains(HasSubstr("hover: Stage Manager group [101,102] (shown)")));
  const auto shown = played.find("panel: shown for Notes (501), anchored at the Stage Manager group (8, 41, 120, 120)");
  ASSERT_LT(shown + 2, played.lines.size());
  // 12 points right of the group; centred on it, it would reach above the screen, so it stays 8
  // points below the top.
  EXPECT_THAT(played.lines[shown], HasSubstr("frame (140, 8, 426, 199) top-left, (140, 693, 426, 199) bottom-left"));
  EXPECT_EQ(played.lines[shown + 1], "    card 1: 102 \"Ideas\" [active], shows image");
  EXPECT_EQ(played.lines[shown + 2], "    card 2: 101 \"Groceries\", shows image");
}

TEST(ScenarioPlayer, QuitFromTheMenuShutsDownAndLaterApplicationStepsAreRefused) {
  const auto played = play(scenario(true, true, R"([{"clickStatusItem": true}, {"chooseMenuItem": "Quit Lumora 2"}, {"print": "app"}])"));
  EXPECT_EQ(played.status, 2);
  EXPECT_THAT(played.lines, Contains(HasSubstr("the application has quit")));
}

TEST(ScenarioPlayer, ScreenshotWritesAPicture) {
  const auto played = play(scenario(false, true, R"([{"screenshot": "desk.png"}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_GT(std::filesystem::file_size(played.folder / "out" / "desk.png"), 1000u);
}

TEST(ScenarioPlayer, MalformedFileIsRefusedBeforeAnythingPlays) {
  const auto played = play(R"({"timeline": [{"pressButton": 3}]})");
  EXPECT_EQ(played.status, 1);
  EXPECT_TRUE(played.lines.empty());
  ASSERT_EQ(played.errors.size(), 1u);
  EXPECT_THAT(played.errors[0], HasSubstr("scenario.json"));
  EXPECT_THAT(played.errors[0], HasSubstr("pressButton"));
}

}  // namespace
}  // namespace lumora::app
