/*
 * Tests the simulated window server's window list, window levels and displays. Before each test,
 * SetUp gives the desktop one app, "Editor", with one window, "Normal". The `list` helper turns
 * each row of copyWindowInfo into its window number, adding " on" when the row carries the
 * on-screen key, so each expectation reads front to back as plain strings. Tests change the world
 * through the desktop fixture, then read it back only through the window server.
 */
#include "platform/sim/sim_window_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

using ::testing::ElementsAre;

class WindowServerTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    app = launchApp("Editor");
    normal = openWindow(app, "Normal");
  }

  // "<number>[ on]" per row, front to back.
  std::vector<std::string> list(std::uint32_t options, WindowNumber relativeTo = 0) {
    std::vector<std::string> rows;
    // The optional is dereferenced without a check, so each call made through this helper must
    // return a list, even an empty one.
    const Array all = *desktop.windowServer().copyWindowInfo(options, relativeTo);
    for (const Value& row : all) {
      // Only whether the on-screen key is present is used, not its value; the tests below expect
      // it to be absent from rows of windows that are not on the screen.
      const Value* on = row.find(cgkey::kWindowIsOnscreen);
      rows.push_back(std::to_string(row.find(cgkey::kWindowNumber)->number()->toInt64()) + (on ? " on" : ""));
    }
    return rows;
  }
  static std::string n(WindowNumber w) { return std::to_string(w); }

  Pid app = 0;
  WindowNumber normal = 0;
};

// With only Normal open, the on-screen list has exactly one row. It carries the owner's pid and
// name, layer 0, alpha 1 and the title, which the fixture's permission lets through. The bounds
// are a nested dictionary keyed by "X", "Height" and so on; the frame the helper opened gives X
// 100 and height 600.
TEST_F(WindowServerTest, RowCarriesTheWindowsFacts) {
  const Value row = desktop.windowServer().copyWindowInfo(cglist::kOptionOnScreenOnly, 0)->at(0);
  EXPECT_EQ(*row.find(cgkey::kWindowNumber), Value(normal));
  EXPECT_EQ(*row.find(cgkey::kWindowOwnerPID), Value(app));
  EXPECT_EQ(*row.find(cgkey::kWindowOwnerName), Value("Editor"));
  EXPECT_EQ(*row.find(cgkey::kWindowLayer), Value(0));
  EXPECT_EQ(*row.find(cgkey::kWindowAlpha), Value(1.0));
  EXPECT_EQ(*row.find(cgkey::kWindowName), Value("Normal"));
  EXPECT_EQ(*row.find(cgkey::kWindowIsOnscreen), Value(true));
  const Value* bounds = row.find(cgkey::kWindowBounds);
  EXPECT_EQ(*bounds->find("X"), Value(100.0));
  EXPECT_EQ(*bounds->find("Height"), Value(600.0));
}

// Without the permission the row has no name key at all: find returns null rather than an empty
// title. createDisplayStream still returns true, so its result says nothing about access;
// preflight stays false and the prompt count becomes 1.
TEST_F(WindowServerTest, TitlesNeedScreenRecording) {
  desktop.setScreenRecordingGranted(false);
  const Value row = desktop.windowServer().copyWindowInfo(cglist::kOptionAll, 0)->at(0);
  EXPECT_EQ(row.find(cgkey::kWindowName), nullptr);
  EXPECT_FALSE(desktop.windowServer().preflightScreenCaptureAccess());
  EXPECT_TRUE(desktop.windowServer().createDisplayStream(1, 1, 1));
  EXPECT_EQ(desktop.screenRecordingPromptCount(), 1);
}

// Each window opened later goes in front, so the full list reads z, a, g, then normal. Only normal
// is on the screen: a ghost, a window whose Space is not current, and a zero-size frame are each
// kept off.
TEST_F(WindowServerTest, GhostsAndOtherSpaceWindowsAreListedButNotOnScreen) {
  WindowSpec ghost;
  ghost.title = "Ghost";
  ghost.ghost = true;
  const WindowNumber g = desktop.openWindow(app, ghost);
  WindowSpec away;
  away.title = "Away";
  // addSpace(1) only appends to display 1, which already has a current Space, so Away starts on a
  // Space that is not showing.
  away.spaces = std::vector<SpaceID>{desktop.addSpace(1)};
  const WindowNumber a = desktop.openWindow(app, away);
  WindowSpec flat;
  flat.frame = {{10, 10}, {0, 0}};
  const WindowNumber z = desktop.openWindow(app, flat);

  EXPECT_THAT(list(cglist::kOptionAll), ElementsAre(n(z), n(a), n(g), n(normal) + " on"));
  EXPECT_THAT(list(cglist::kOptionOnScreenOnly), ElementsAre(n(normal) + " on"));

  // Once display 1 shows the new Space, Away is on the screen and Normal, still on the old Space,
  // is not.
  desktop.switchSpace(1, away.spaces->front());
  EXPECT_THAT(list(cglist::kOptionOnScreenOnly), ElementsAre(n(a) + " on"));
}

// Minimizing takes Other off the screen but keeps its row, still in front of Normal because it was
// opened later; hiding the app then takes Normal off as well.
TEST_F(WindowServerTest, MinimizedAndHiddenWindowsLeaveTheScreen) {
  const WindowNumber other = openWindow(app, "Other");
  desktop.setWindowMinimized(other, true);
  EXPECT_THAT(list(cglist::kOptionAll), ElementsAre(n(other), n(normal) + " on"));
  desktop.hide(app);
  EXPECT_THAT(list(cglist::kOptionAll), ElementsAre(n(other), n(normal)));
}

TEST_F(WindowServerTest, OptionsRelativeToAWindowAndDesktopElements) {
  WindowSpec wallpaper;
  // A negative layer makes this window a desktop element, which kExcludeDesktopElements leaves
  // out.
  wallpaper.layer = -2147483603;
  const WindowNumber desk = desktop.openWindow(app, wallpaper);
  // Normal is raised in front of the wallpaper window, then Top opens in front of both.
  desktop.raiseWindow(normal);
  const WindowNumber top = openWindow(app, "Top");
  // Front to back: top, normal, desk.
  EXPECT_THAT(list(cglist::kExcludeDesktopElements), ElementsAre(n(top) + " on", n(normal) + " on"));
  EXPECT_THAT(list(cglist::kOptionIncludingWindow, normal), ElementsAre(n(normal) + " on"));
  // BelowWindow lists the windows behind the given one, without that window itself.
  EXPECT_THAT(list(cglist::kOptionOnScreenBelowWindow, normal), ElementsAre(n(desk) + " on"));
  EXPECT_THAT(list(cglist::kOptionOnScreenAboveWindow | cglist::kOptionIncludingWindow, normal),
              ElementsAre(n(top) + " on", n(normal) + " on"));
  // A window number the world does not know gives an empty list, not nullopt.
  EXPECT_THAT(list(cglist::kOptionIncludingWindow, 4242), ElementsAre());
}

TEST_F(WindowServerTest, LevelsAndDisplays) {
  SimWindowServer& server = static_cast<SimWindowServer&>(desktop.windowServer());
  EXPECT_EQ(server.windowLevelForKey(WindowLevelKey::normal), 0);
  EXPECT_LT(server.windowLevelForKey(WindowLevelKey::desktop), 0);
  desktop.addDisplay({7, {{1440, 0}, {1000, 800}}, 1.0});
  EXPECT_EQ(server.mainDisplayID(), 1u);
  // The rectangle from x 1400 to 1500 crosses x 1440, where display 7 begins, so both displays
  // meet it in the order 1, 7; a limit of 1 keeps only the first.
  EXPECT_THAT(*server.displaysWithRect({{1400, 10}, {100, 100}}, 8), ElementsAre(1u, 7u));
  EXPECT_THAT(*server.displaysWithRect({{1400, 10}, {100, 100}}, 1), ElementsAre(1u));
}

}  // namespace
}  // namespace lumora::platform::sim
