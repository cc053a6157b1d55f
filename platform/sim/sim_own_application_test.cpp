/*
 * Tests how the simulated desktop routes input around the application's own windows, and how those
 * windows, the status item and activation behave. Each test builds windows through the fixture's
 * `showWindow`, drives the pointer through `SimEvents` in top-left coordinates, and calls
 * `runtime.runUntilIdle()` so queued handlers run before checking. Handlers and monitors append
 * labels to `seen`, so each expectation is the exact order in which events were delivered.
 */
#include "platform/sim/sim_own_application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds helpers that build windows, monitors and clicks, all of which log to `seen`.
class SimOwnApplicationTest : public SimDesktopTest {
 protected:
  SimOwnApplication& app = desktop.ownApplicationSim();
  SimEvents& events = desktop.eventsSim();
  // Display height used to turn top-left points into the bottom-left ones the event source
  // expects; 900 must match the test desktop's primary display.
  const double height = 900;
  std::vector<std::string> seen;

  // Adds a visible window at `frame` and `level` without making it key. Its handler logs "title
  // type (x, y)" with the point in the window's own coordinates. An exit handler is installed only
  // when `reportsExits` is set, so other windows never log exits.
  SimOwnApplication::WindowId showWindow(const std::string& title, Rect frame, int level = kNormalWindowLevel,
                                         bool reportsExits = false) {
    SimOwnApplication::PointerExitHandler exited;
    if (reportsExits) exited = [this, title] { seen.push_back(title + " exited"); };
    const auto id = app.addWindow(
        title,
        [this, title](const Event& e, Point p) {
          seen.push_back(title + " " + std::to_string(static_cast<int>(e.type)) + " (" + formatNumber(p.x) + ", " +
                         formatNumber(p.y) + ")");
        },
        exited);
    app.setWindowFrame(id, frame);
    app.setWindowLevel(id, level);
    app.orderFront(id, false);
    return id;
  }
  // Both monitors match every event type because the mask has all bits set. The local monitor
  // returns the event unchanged, so delivery goes on to the window under the pointer.
  void installMonitors() {
    global_ = events.addGlobalMonitor(~std::uint64_t{0}, [this](const Event&) { seen.push_back("global"); });
    local_ = events.addLocalMonitor(~std::uint64_t{0}, [this](const Event& e) -> std::optional<Event> {
      seen.push_back("local");
      return e;
    });
  }
  // Runs until idle so that the Dock and window handlers have acted before the caller checks the
  // front process.
  void clickAt(Point topLeft) {
    events.movePointerTopLeft(topLeft, height);
    events.click(MouseButton::left);
    runtime.runUntilIdle();
  }

 private:
  // The tokens are kept for the fixture's lifetime so that both monitors stay installed for the
  // whole test.
  std::shared_ptr<EventMonitorToken> global_;
  std::shared_ptr<EventMonitorToken> local_;
};

// Input over one of the application's windows is the application's: its local monitors, then the
// window under the pointer (front-most first, in the window's own coordinates); nothing of it
// reaches the global monitors or the Dock.
TEST_F(SimOwnApplicationTest, InputOverOwnWindowsGoesToTheFrontMostWindowAndLocalMonitorsOnly) {
  showWindow("back", {{100, 100}, {400, 300}});
  showWindow("panel", {{200, 150}, {100, 100}}, kFloatingWindowLevel);
  showWindow("front", {{150, 120}, {400, 300}});
  installMonitors();

  // (250, 200) lies inside all three windows, but the panel's floating level puts it in front,
  // giving (250-200, 200-150) = (50, 50). At (120, 110) only "back" contains the point, giving
  // (20, 10). "front" starts at x = 150, so it never logs. (1000, 600) is outside every window, so
  // only the global monitor hears that move.
  events.movePointerTopLeft({250, 200}, height);
  runtime.runUntilIdle();
  events.movePointerTopLeft({120, 110}, height);
  runtime.runUntilIdle();
  events.movePointerTopLeft({1000, 600}, height);
  runtime.runUntilIdle();
  EXPECT_THAT(seen, ElementsAre("local", "panel 5 (50, 50)", "local", "back 5 (20, 10)", "global"));
}

TEST_F(SimOwnApplicationTest, HiddenWindowsTakeNoInputAndAClickOnOneNeverReachesTheDock) {
  const Pid notes = launchApp("Notes");
  const auto item = *desktop.dockItemFrame("com.example.Notes");
  // The window starts 10 points above and left of the Dock item, so it covers the item's centre
  // and the first click lands on the window.
  const auto id = showWindow("over the Dock", {{item.minX() - 10, item.minY() - 10}, {200, 100}});
  clickAt({item.midX(), item.midY()});
  EXPECT_NE(desktop.frontmostPid(), notes);

  app.setWindowVisible(id, false);
  clickAt({item.midX(), item.midY()});
  EXPECT_EQ(desktop.frontmostPid(), notes);
}

// A window that ignores mouse events is only seen: input at its place goes to the window beneath
// it, else to the global monitors and the Dock, as if it were not there.
TEST_F(SimOwnApplicationTest, AWindowThatIgnoresMouseEventsLetsInputThroughToWhatLiesBeneath) {
  const Pid notes = launchApp("Notes");
  const auto item = *desktop.dockItemFrame("com.example.Notes");
  showWindow("back", {{100, 100}, {400, 300}});
  // The size is chosen so the far corner reaches (item.maxX() + 10, item.maxY() + 10), so the
  // glass covers the Dock item, yet clicks still activate Notes.
  const auto glass = showWindow("glass", {{150, 120}, {item.maxX() - 140, item.maxY() - 110}}, kFloatingWindowLevel);
  app.setWindowIgnoresMouseEvents(glass, true);
  EXPECT_TRUE(app.window(glass)->ignoresMouseEvents);
  installMonitors();

  events.movePointerTopLeft({200, 150}, height);
  runtime.runUntilIdle();
  // This point is inside the glass but outside "back", so with the glass passed over, the move
  // reaches the global monitor.
  events.movePointerTopLeft({item.midX(), item.minY() - 20}, height);
  runtime.runUntilIdle();
  EXPECT_THAT(seen, ElementsAre("local", "back 5 (100, 50)", "global"));
  clickAt({item.midX(), item.midY()});
  EXPECT_EQ(desktop.frontmostPid(), notes);
}

// A window hears once that the pointer left it: for another window, the status item or the rest
// of the desktop, or because the window went from screen while the pointer was over it.
TEST_F(SimOwnApplicationTest, AWindowIsToldOnceWhenThePointerLeavesItWhereverItGoes) {
  const auto panel = showWindow("panel", {{200, 150}, {100, 100}}, kPopUpMenuWindowLevel, true);
  showWindow("tool", {{400, 150}, {100, 100}}, kNormalWindowLevel, true);
  app.addStatusItem();
  const Rect item = app.statusItem()->frame;
  const auto moveTo = [&](Point topLeft) {
    events.movePointerTopLeft(topLeft, height);
    runtime.runUntilIdle();
  };

  // Two moves inside the panel log no exit between them, while the move to "tool" logs the panel's
  // exit before tool's event. The second desktop move adds nothing, and the status item logs only
  // the panel's exit. Hiding the panel twice logs a single exit.
  moveTo({250, 200});
  moveTo({260, 210});
  moveTo({450, 200});  // over the other window
  moveTo({1000, 600});  // over the desktop
  moveTo({1010, 610});
  moveTo({250, 200});
  moveTo({item.midX(), item.midY()});
  moveTo({250, 200});
  app.setWindowVisible(panel, false);
  app.setWindowVisible(panel, false);
  EXPECT_THAT(seen, ElementsAre("panel 5 (50, 50)", "panel 5 (60, 60)", "panel exited", "tool 5 (50, 50)",
                                "tool exited", "panel 5 (50, 50)", "panel exited", "panel 5 (50, 50)",
                                "panel exited"));
}

TEST_F(SimOwnApplicationTest, WindowsKeepTheirAlphaAndShadowAndTheDesktopItsAppearance) {
  const auto id = showWindow("panel", {{200, 150}, {100, 100}});
  EXPECT_EQ(app.window(id)->alpha, 1.0);
  EXPECT_TRUE(app.window(id)->hasShadow);
  app.setWindowAlpha(id, 0.4);
  app.setWindowHasShadow(id, false);
  EXPECT_EQ(app.windows().front().alpha, 0.4);
  EXPECT_FALSE(app.windows().front().hasShadow);
  // 1.5 is outside 0…1 and is clamped to 1.
  app.setWindowAlpha(id, 1.5);
  EXPECT_EQ(app.window(id)->alpha, 1.0) << "clamped";

  EXPECT_EQ(app.effectiveAppearance(), Appearance::light);
  app.setEffectiveAppearance(Appearance::dark);
  EXPECT_EQ(app.effectiveAppearance(), Appearance::dark);
}

TEST_F(SimOwnApplicationTest, TheStatusItemTakesClicksAndItsMenuRunsTheChosenItem) {
  auto item = app.addStatusItem();
  item->setButtonImage("dock.rectangle", "Lumora 2");
  std::vector<std::string> chosen;
  Menu menu;
  menu.items.push_back(MenuItem{"Warning", "", false, false, [&] { chosen.push_back("Warning"); }});
  menu.items.push_back(MenuItem::separatorItem());
  menu.items.push_back(MenuItem{"Quit", "q", true, false, [&] { chosen.push_back("Quit"); }});
  item->setAction([&] { item->popUpMenu(menu); });
  installMonitors();

  const auto state = *app.statusItem();
  // The item is square with the menu bar's height and sits at y = 0. Its left edge is 1440 - 150 -
  // kMenuBarHeight, assuming the test's primary display is 1440 wide.
  EXPECT_EQ(state.frame, (Rect{{1440 - kStatusItemRightInset - kMenuBarHeight, 0}, {kMenuBarHeight, kMenuBarHeight}}));
  EXPECT_EQ(app.chooseMenuItem("Quit"), "no menu is open");
  clickAt({state.frame.midX(), state.frame.midY()});
  ASSERT_TRUE(app.statusItem()->openMenu.has_value());
  // The three local entries are the move, the press and the release; the global monitor hears none
  // of them.
  EXPECT_THAT(seen, ElementsAre("local", "local", "local"));  // move, down, up: never global

  EXPECT_EQ(app.chooseMenuItem("Warning"), "the menu item \"Warning\" is disabled");
  EXPECT_EQ(app.chooseMenuItem("Nothing"), "the open menu has no item \"Nothing\"");
  EXPECT_EQ(app.chooseMenuItem("Quit"), std::nullopt);
  EXPECT_THAT(chosen, ElementsAre("Quit"));
  EXPECT_FALSE(app.statusItem()->openMenu.has_value());

  app.removeStatusItem(item);
  // Popping up a menu from a removed item must not bring the status item back.
  item->popUpMenu(menu);
  EXPECT_FALSE(app.statusItem().has_value());
}

TEST_F(SimOwnApplicationTest, ActivationIsAnnouncedOnceAndEndsWhenAnotherApplicationIsActivated) {
  int announced = 0;
  auto token = desktop.defaultCenter().addObserver(notification::kApplicationDidBecomeActive, nullptr,
                                                   [&](const Notification&) { ++announced; });
  // A second activation while already active must not post the notification again.
  app.activateIgnoringOtherApps();
  app.activateIgnoringOtherApps();
  EXPECT_TRUE(app.isActive());
  EXPECT_EQ(announced, 1);

  // Activating another application ends this one's activation, so the next activation is announced
  // again.
  desktop.activate(launchApp("Mail"));
  EXPECT_FALSE(app.isActive());
  app.activateIgnoringOtherApps();
  EXPECT_EQ(announced, 2);
  desktop.defaultCenter().removeObserver(token);
}

}  // namespace
}  // namespace lumora::platform::sim
