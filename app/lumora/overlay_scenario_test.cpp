// The engine's overlay shown by a client view through the whole application: its lines, its
// window's place and level, its Space, the lock state it follows and the user's drag it keeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/lumora/testing/played_scenario.h"

namespace lumora::app {
namespace {

using ::testing::ElementsAre;
using testing::play;

// Builds scenario JSON with one 1440 × 900 display holding Space 1, the given faults and the
// timeline steps spliced into the array.
std::string scenario(const std::string& timeline, const std::string& faults = "[]") {
  return R"({"desktop": {"displays": [{"id": 1, "frame": [0, 0, 1440, 900], "spaces": [1]}], "faults": )" + faults +
         R"(}, "timeline": [)" + timeline + "]}";
}

// A lockScreenOnly overlay waits while unlocked and shows its window once locked. Switched off and
// back on while unlocked, it waits again.
TEST(OverlayScenario, AViewsOverlayFollowsItsSwitchAndTheLockState) {
  const auto played = play(scenario(R"(
    {"overlay": {"anchor": {"aligned": {"horizontal": "trailing", "vertical": "top", "padding": 40}},
                 "visibility": "lockScreenOnly", "text": "Back soon"}},
    {"print": "app"}, {"lock": {}}, {"print": "app"}, {"unlock": {}}, {"print": "app"},
    {"overlay": false}, {"print": "app"}, {"overlay": true}, {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("Overlay:"),
              ElementsAre("t=0.000s [INFO] Overlay: enabled (lockScreenOnly)", "t=0.000s [INFO] Overlay: window shown",
                          "t=0.000s [INFO] Overlay: disabled", "t=0.000s [INFO] Overlay: enabled (lockScreenOnly)"));
  // The trailing/top anchor with padding 40 places the 154 × 48 window at x 1246 (1246 + 154 + 40
  // = 1440) and bottom-left y 812 (812 + 48 + 40 = 900).
  EXPECT_THAT(played.containing("  overlay: "),
              ElementsAre("  overlay: enabled (lockScreenOnly), anchor aligned, waiting for the screen to be locked",
                          "  overlay: enabled (lockScreenOnly), anchor aligned, window 1001 at (1246, 812, 154, 48) "
                          "bottom-left, level 2147483645, Space 2",
                          "  overlay: enabled (lockScreenOnly), anchor aligned, waiting for the screen to be locked",
                          "  overlay: off",
                          "  overlay: enabled (lockScreenOnly), anchor aligned, waiting for the screen to be locked"));
  // Showing the window created a Space for it.
  EXPECT_TRUE(played.has("t=0.000s [INFO] SkyLightSpace: created space 2 at level 400"));
}

// The drag moves the window; hidden by the lock and shown again, it is where the user left it.
TEST(OverlayScenario, ADraggedOverlayComesBackWhereItWasLeft) {
  // The drag moves by (+300, +200) in top-left coordinates. The origin (100, 700) therefore
  // becomes (400, 500) in bottom-left coordinates, where y falls by 200.
  const auto played = play(scenario(R"(
    {"overlay": {"anchor": {"origin": [100, 700]}, "visibility": "unlockedOnly", "text": "Drag me"}},
    {"drag": {"from": [150, 170], "to": [450, 370]}}, {"print": "app"},
    {"lock": {}}, {"unlock": {}}, {"print": "app"})"));
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(played.has("t=0.000s drag from (150, 170) to (450, 370)"));
  const auto lines = played.containing("  overlay: ");
  ASSERT_EQ(lines.size(), 2u);
  // Both prints show the dragged place, before the lock and after the unlock.
  EXPECT_NE(lines[0].find(" at (400, 500, "), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" at (400, 500, "), std::string::npos) << lines[1];
}

// Without the private Space call the overlay still shows at its level; the failure is said.
TEST(OverlayScenario, WithoutThePrivateSpaceCallTheOverlayStillShows) {
  // The fault makes the private spaceCreate call fail.
  const auto played = play(scenario(R"({"overlay": {"text": "Still here"}}, {"print": "app"})",
                                    R"([{"privateCall": {"call": "spaceCreate"}}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("Overlay:"),
              ElementsAre("t=0.000s [INFO] Overlay: enabled (always)", "t=0.000s [INFO] Overlay: window shown"));
  EXPECT_TRUE(played.has("t=0.000s [ERROR] SkyLightSpace: failed to create space"));
  const auto overlay = played.containing("  overlay: ");
  ASSERT_EQ(overlay.size(), 1u);
  // The window keeps its level but is placed in no Space.
  EXPECT_THAT(overlay[0], ::testing::EndsWith(", level 2147483645, no Space"));
}

TEST(OverlayScenario, SwitchingWithoutAViewIsRefused) {
  const auto played = play(scenario(R"({"overlay": true})"));
  // A refused step ends the play with status 2. A switch-only step before any full overlay step
  // has no view to switch.
  EXPECT_EQ(played.status, 2);
  EXPECT_TRUE(played.has("  timeline[0] refused: no view with an overlay is on screen"));
}

}  // namespace
}  // namespace lumora::app
