// The status menu's windows through the whole application: the About panel, the settings window
// (made once, switched by its toolbar, following settings changed elsewhere) and the update window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/lumora/testing/played_scenario.h"

namespace lumora::app {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::play;

std::string scenario(const std::string& timeline, const std::string& faults = "[]") {
  return R"({"desktop": {"permissions": {"accessibility": true, "screenRecording": true}, "faults": )" + faults +
         R"(}, "timeline": [{"advance": 1}, )" + timeline + "]}";
}

TEST(ShellWindows, TheSettingsWindowIsMadeOnceAndSwitchedByItsToolbar) {
  const auto played = play(scenario(R"(
    "clickStatusItem", {"chooseMenuItem": "Settings…"}, {"print": "app"},
    {"pressButton": "Dock"}, {"advance": 1}, {"print": "app"},
    {"closeWindow": "Dock"}, {"print": "app"},
    "clickStatusItem", {"chooseMenuItem": "Settings…"}, {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("settings window:"),
              ElementsAre("  settings window: pane general, (460, 211, 520, 439) floating key",
                          "  settings window: pane dock, (460, 211, 520, 321) floating key",
                          "  settings window: pane dock, (460, 211, 520, 321) floating hidden",
                          "  settings window: pane dock, (460, 211, 520, 321) floating key"));
  EXPECT_THAT(played.containing("own windows"), ElementsAre(HasSubstr("\"General\""), HasSubstr("\"Dock\""),
                                                            HasSubstr(": none"), HasSubstr("\"Dock\"")));
  // What a person reads in the open pane; nothing while the window is closed.
  EXPECT_THAT(played.containing("sections:"),
              ElementsAre("    sections: \"Appearance\", \"Hover Delay\", \"Behavior\"",
                          "    sections: \"Click on Dock Icon\", \"Window Control Buttons\"",
                          "    sections: \"Click on Dock Icon\", \"Window Control Buttons\""));
}

// Qt's offscreen platform says it cannot pass the settings window's size hints on at every
// change of pane: noise that neither reaches standard error, where it would cut into the
// transcript's lines, nor the transcript.
TEST(ShellWindows, TheOffscreenPlatformsNoiseStaysOutOfTheTranscript) {
  const auto played = play(scenario(R"(
    "clickStatusItem", {"chooseMenuItem": "Settings…"}, {"pressButton": "Dock"}, {"pressButton": "System"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.errors, IsEmpty());
  EXPECT_THAT(played.containing("This plugin does not support"), IsEmpty());
  EXPECT_THAT(played.containing("Qt "), IsEmpty());
}

// A setting changed while the window is open: the window follows; keys and values it does not
// know are refused and change nothing.
TEST(ShellWindows, SettingsChangedByAStepAndRefusedWhenWrong) {
  const auto played = play(scenario(R"(
    "clickStatusItem", {"chooseMenuItem": "Settings…"},
    {"setting": {"key": "showFullSizePreview", "value": true}}, {"pressButton": "Preview"}, {"advance": 1},
    {"print": "app"},
    {"setting": {"key": "fullSizeDelay", "value": "slow"}},
    {"setting": {"key": "fullSizeDelays", "value": 1}},
    {"print": "defaults"})"));
  EXPECT_EQ(played.status, 2);
  // The delay's row shows while its switch is on, so the pane is taller than without it.
  EXPECT_THAT(played.containing("settings window:"),
              ElementsAre("  settings window: pane preview, (460, 211, 520, 476) floating key"));
  EXPECT_TRUE(played.has("  timeline[7] refused: \"fullSizeDelay\" takes a number"));
  EXPECT_TRUE(played.has("  timeline[8] refused: no setting is stored under \"fullSizeDelays\""));
  EXPECT_THAT(played.containing("fullSizeDelay: "), IsEmpty());
}

// The System pane shows the reason under the switch, in red.
TEST(ShellWindows, AFailedLaunchAtLoginIsSaidAndTheSwitchGoesBackOff) {
  const auto played = play(scenario(R"("clickStatusItem", {"chooseMenuItem": "Settings…"}, {"pressButton": "System"},
    {"print": "app"}, {"setting": {"key": "launchAtLogin", "value": true}}, {"print": "defaults"}, {"print": "app"})",
                                    R"([{"loginItem": {"call": "register", "fails": "Operation not permitted"}}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(played.has("t=1.000s [AppSettings] launchAtLogin change failed: Operation not permitted"));
  EXPECT_THAT(played.containing("launchAtLogin: "), ElementsAre(HasSubstr("false")));
  EXPECT_THAT(played.containing("sections:"), ElementsAre("    sections: \"Startup\", \"Updates\"",
                                                          "    sections: \"Startup\", \"Updates\""));
  EXPECT_THAT(played.containing("error:"),
              ElementsAre("    error: \"Failed to change launch-at-login setting: Operation not permitted\""));
}

// The About panel and the update window are own windows of the application; the scenario ends with
// the menu open, which the application closes as it quits.
TEST(ShellWindows, AboutAndUpdatesOpenTheirWindows) {
  const auto played = play(scenario(R"(
    "clickStatusItem", {"chooseMenuItem": "About Lumora 2"},
    "clickStatusItem", {"chooseMenuItem": "Check for Updates"}, {"print": "app"}, {"advance": 31},
    "clickStatusItem")"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("own windows"),
              ElementsAre(HasSubstr(": \"Software Update\" (440, 364, 560, 174); \"About Lumora 2\"")));
  // A build without a signing key refuses at once; one with a key finds nobody at the scenario's
  // feed on this machine and gives up after the answer time-out.
  EXPECT_THAT(played.containing("[Updater]"),
              ElementsAre(AnyOf("t=1.000s [Updater] This build of Lumora 2 has no valid update signing key, so updates "
                                "cannot be verified.",
                                "t=31.000s [Updater] The update server did not answer within 30 seconds.")));
}

}  // namespace
}  // namespace lumora::app
