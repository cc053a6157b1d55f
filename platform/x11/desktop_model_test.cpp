#include "platform/x11/desktop_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/x11/dock_layout.h"

namespace lumora::platform::x11 {
namespace {

using ::testing::ElementsAre;
using Kind = ModelChange::Kind;

ClientWindow window(WindowId id, Pid pid, WmClass wmClass, PixelRect client = {100, 100, 400, 300}) {
  ClientWindow w;
  w.id = id;
  w.frame = id;
  w.pid = pid;
  w.wmClass = std::move(wmClass);
  w.client = client;
  w.viewable = true;
  return w;
}

class DesktopModelTest : public ::testing::Test {
 protected:
  DesktopModelTest() {
    model.desktopEntries = DesktopEntryIndex({{"debian-xterm", "XTerm", "XTerm", "xterm", "", "/usr/share/applications/debian-xterm.desktop"}});
  }
  DesktopModel model;
};

TEST_F(DesktopModelTest, WindowsOfOneDesktopFileAcrossProcessesAreOneApplication) {
  EXPECT_THAT(model.addWindow(window(0x100, 500, {"xterm", "XTerm"})),
              ElementsAre(ModelChange{Kind::applicationLaunched, 500, 0}, ModelChange{Kind::windowCreated, 500, 0x100}));
  // A second xterm process joins the first's application, under the first's pid.
  EXPECT_THAT(model.addWindow(window(0x200, 600, {"xterm", "XTerm"})), ElementsAre(ModelChange{Kind::windowCreated, 500, 0x200}));
  const Application* xterm = model.applications.find(500);
  ASSERT_NE(xterm, nullptr);
  EXPECT_EQ(xterm->bundleID, "debian-xterm");
  EXPECT_EQ(xterm->name, "XTerm");
  EXPECT_EQ(xterm->url, "file:///usr/share/applications/debian-xterm.desktop");
  EXPECT_THAT(xterm->windows, ElementsAre(0x100u, 0x200u));

  // The first process ending keeps the application and its pid while the second lives on.
  EXPECT_THAT(model.removeWindow(0x100), ElementsAre(ModelChange{Kind::windowDestroyed, 500, 0x100}));
  EXPECT_THAT(model.removeWindow(0x200), ElementsAre(ModelChange{Kind::windowDestroyed, 500, 0x200},
                                                     ModelChange{Kind::applicationTerminated, 500, 0}));
  EXPECT_EQ(model.applications.find(500), nullptr);
}

TEST_F(DesktopModelTest, ApplicationsWithoutADesktopFileGoByClassElseByProcess) {
  model.addWindow(window(0x100, 500, {"tool", "Tool Kit"}));
  model.addWindow(window(0x200, 700, {"", ""}));
  // One process with windows of two classes: the second application gets a number of its own.
  model.addWindow(window(0x300, 500, {"other", "Other"}));
  EXPECT_EQ(model.applications.find(500)->url, "x-wm-class:Tool%20Kit");
  EXPECT_EQ(model.applications.find(700)->bundleID, "pid.700");
  EXPECT_EQ(model.applications.pidOfWindow(0x300), kFirstSyntheticPid);
  EXPECT_EQ(model.applications.find(kFirstSyntheticPid)->bundleID, "Other");
}

TEST_F(DesktopModelTest, UpdatesReportWhatChanged) {
  model.addWindow(window(0x100, 500, {"xterm", "XTerm"}));
  ClientWindow w = *model.window(0x100);
  w.title = "renamed";
  w.client.x += 10;
  w.client.width += 5;
  w.states.hidden = true;
  EXPECT_THAT(model.updateWindow(w), ElementsAre(ModelChange{Kind::windowMoved, 500, 0x100},
                                                 ModelChange{Kind::windowResized, 500, 0x100},
                                                 ModelChange{Kind::titleChanged, 500, 0x100},
                                                 ModelChange{Kind::windowMinimized, 500, 0x100}));
  EXPECT_TRUE(model.updateWindow(w).empty()) << "the same facts again change nothing";
  // Frame extents arriving move the frame's corner and grow it.
  w.extents = {1, 1, 20, 5};
  EXPECT_THAT(model.updateWindow(w), ElementsAre(ModelChange{Kind::windowMoved, 500, 0x100},
                                                 ModelChange{Kind::windowResized, 500, 0x100}));
  // A window that changes its class changes application.
  w.wmClass = {"tool", "Tool"};
  EXPECT_THAT(model.updateWindow(w),
              ElementsAre(ModelChange{Kind::windowDestroyed, 500, 0x100}, ModelChange{Kind::applicationTerminated, 500, 0},
                          ModelChange{Kind::applicationLaunched, 500, 0}, ModelChange{Kind::windowCreated, 500, 0x100}));
}

TEST_F(DesktopModelTest, TheActiveWindowActivatesItsApplicationAndBecomesItsMainWindow) {
  model.addWindow(window(0x100, 500, {"xterm", "XTerm"}));
  model.addWindow(window(0x200, 500, {"xterm", "XTerm"}));
  model.addWindow(window(0x300, 800, {"tool", "Tool"}));
  EXPECT_THAT(model.setActiveWindow(0x200), ElementsAre(ModelChange{Kind::focusedWindowChanged, 500, 0x200},
                                                        ModelChange{Kind::applicationActivated, 500, 0}));
  EXPECT_EQ(model.mainWindow(*model.applications.find(500)), 0x200u);
  EXPECT_THAT(model.setActiveWindow(0x100), ElementsAre(ModelChange{Kind::focusedWindowChanged, 500, 0x100}));
  EXPECT_THAT(model.setActiveWindow(0x300), ElementsAre(ModelChange{Kind::focusedWindowChanged, 800, 0x300},
                                                        ModelChange{Kind::applicationDeactivated, 500, 0},
                                                        ModelChange{Kind::applicationActivated, 800, 0}));
  // The active application ending deactivates it first.
  EXPECT_THAT(model.removeWindow(0x300), ElementsAre(ModelChange{Kind::windowDestroyed, 800, 0x300},
                                                     ModelChange{Kind::applicationDeactivated, 800, 0},
                                                     ModelChange{Kind::applicationTerminated, 800, 0}));
  // A window that is announced active before it is complete activates once it joins.
  model.setActiveWindow(0x400);
  EXPECT_THAT(model.addWindow(window(0x400, 900, {"late", "Late"})),
              ElementsAre(ModelChange{Kind::applicationLaunched, 900, 0}, ModelChange{Kind::windowCreated, 900, 0x400},
                          ModelChange{Kind::focusedWindowChanged, 900, 0x400},
                          ModelChange{Kind::applicationActivated, 900, 0}));
}

TEST_F(DesktopModelTest, AHiddenApplicationShowsAgainWhenOneOfItsWindowsIsRestored) {
  ClientWindow w = window(0x100, 500, {"xterm", "XTerm"});
  model.addWindow(w);
  EXPECT_THAT(model.setApplicationHidden(500, true, {0x100}), ElementsAre(ModelChange{Kind::applicationHidden, 500, 0}));
  w.states.hidden = true;
  model.updateWindow(w);
  w.states.hidden = false;
  EXPECT_THAT(model.updateWindow(w), ElementsAre(ModelChange{Kind::windowDeminimized, 500, 0x100},
                                                 ModelChange{Kind::applicationShown, 500, 0}));
  EXPECT_FALSE(model.applications.find(500)->hidden);
}

TEST_F(DesktopModelTest, OnScreenMeansMappedOnTheCurrentDesktopAndNotMinimized) {
  ClientWindow w = window(0x100, 500, {"xterm", "XTerm"});
  model.numberOfDesktops = 2;
  w.desktop = 1;
  EXPECT_FALSE(model.isOnScreen(w));
  w.desktop = kAllDesktops;
  EXPECT_TRUE(model.isOnScreen(w));
  w.states.hidden = true;
  EXPECT_FALSE(model.isOnScreen(w));
  EXPECT_THAT(model.setCurrentDesktop(1), ElementsAre(ModelChange{Kind::spaceChanged, 0, 0}));
  EXPECT_TRUE(model.setCurrentDesktop(1).empty());
}

TEST_F(DesktopModelTest, PointsArePixelsOverTheScaleFromThePrimaryMonitorsCorner) {
  model.monitors = {{7, {1920, 0, 1280, 1024}, false}, {8, {0, 100, 1920, 1080}, true}};
  model.scale = 2;
  const CoordinateSpace space = model.coordinates();
  EXPECT_EQ(space.toPoints(PixelRect{1920, 100, 400, 200}), (Rect{{960, 0}, {200, 100}}));
  EXPECT_EQ(space.toPixelsX(960), 1920);
  EXPECT_EQ(space.toPixelsY(0), 100);
}

// --- The dock's buttons ---

class DockLayoutTest : public DesktopModelTest {
 protected:
  void addDock(WindowId id, Pid pid, PixelRect frame, WmClass wmClass = {"tint2", "Tint2"}) {
    ClientWindow dock = window(id, pid, std::move(wmClass), frame);
    dock.type = WindowType::dock;
    model.addWindow(dock);
  }
  void addWindowWithButton(WindowId id, Pid pid, WmClass wmClass, std::optional<PixelRect> button) {
    ClientWindow w = window(id, pid, std::move(wmClass));
    w.iconGeometry = button;
    model.addWindow(w);
  }
};

TEST_F(DockLayoutTest, ATaskbarGivesEveryWindowItsButtonInOrderAlongIt) {
  addDock(0x10, 100, {0, 770, 1280, 30});
  addWindowWithButton(0x100, 500, {"xterm", "XTerm"}, PixelRect{265, 770, 150, 30});
  addWindowWithButton(0x200, 600, {"xterm", "XTerm"}, PixelRect{115, 770, 150, 30});
  addWindowWithButton(0x300, 700, {"tool", "Tool"}, PixelRect{415, 770, 150, 30});
  addWindowWithButton(0x400, 800, {"quiet", "Quiet"}, std::nullopt);
  const auto layout = dockLayout(model);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->application, 100);
  EXPECT_FALSE(layout->vertical);
  ASSERT_EQ(layout->buttons.size(), 3u);
  EXPECT_EQ(layout->buttons[0].rect, (PixelRect{115, 770, 150, 30}));
  EXPECT_EQ(layout->buttons[0].application, 500) << "both xterms are one application";
  EXPECT_EQ(layout->buttons[0].ordinal, 0u);
  EXPECT_EQ(layout->buttons[1].ordinal, 1u);
  EXPECT_EQ(layout->buttons[2].application, 700);
}

TEST_F(DockLayoutTest, AGroupingDockGivesAnApplicationOneButtonAndAHiddenDockItsThickness) {
  addDock(0x10, 100, {0, 200, 64, 400});
  // One rectangle for all of an application's windows, published on only one of them.
  addWindowWithButton(0x100, 500, {"xterm", "XTerm"}, PixelRect{8, 300, 48, 48});
  addWindowWithButton(0x200, 600, {"xterm", "XTerm"}, PixelRect{8, 300, 48, 48});
  addWindowWithButton(0x300, 700, {"tool", "Tool"}, PixelRect{0, 250, 0, 0});
  const auto layout = dockLayout(model);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->vertical);
  ASSERT_EQ(layout->buttons.size(), 2u);
  EXPECT_EQ(layout->buttons[0].rect, (PixelRect{0, 250, 64, 64})) << "a zero-size rectangle, ordered by y";
  EXPECT_EQ(layout->buttons[1].application, 500);
}

TEST_F(DockLayoutTest, TheDockIsTheDockWindowHoldingThePublishedButtons) {
  EXPECT_EQ(dockLayout(model), std::nullopt) << "no dock window, no Dock";
  addDock(0x10, 100, {0, 0, 1280, 24});  // a top panel without task buttons
  addDock(0x20, 200, {0, 740, 1280, 60}, {"plank", "Plank"});
  addWindowWithButton(0x100, 500, {"xterm", "XTerm"}, PixelRect{100, 750, 48, 48});
  addWindowWithButton(0x200, 600, {"far", "Far"}, PixelRect{600, 300, 48, 48});  // stale: nowhere near a dock
  const auto layout = dockLayout(model);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->application, 200);
  ASSERT_EQ(layout->buttons.size(), 1u);
  EXPECT_EQ(layout->buttons[0].application, 500);
}

TEST_F(DockLayoutTest, ATaskbarWithAPanelOnEachMonitorHasTheButtonsOfAllItsPanels) {
  addDock(0x10, 100, {0, 770, 1280, 30});
  addDock(0x20, 100, {1280, 770, 1280, 30});
  addDock(0x30, 200, {0, 0, 1280, 24}, {"lxpanel", "Lxpanel"});  // another program's panel
  addWindowWithButton(0x100, 500, {"xterm", "XTerm"}, PixelRect{1300, 770, 150, 30});
  addWindowWithButton(0x200, 600, {"tool", "Tool"}, PixelRect{20, 770, 150, 30});
  addWindowWithButton(0x300, 700, {"other", "Other"}, PixelRect{1300, 0, 0, 0});  // near the other program's panel
  addWindowWithButton(0x400, 800, {"hidden", "Hidden"}, PixelRect{1500, 770, 0, 0});
  const auto layout = dockLayout(model);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->application, 100);
  EXPECT_EQ(layout->panels.size(), 2u);
  ASSERT_EQ(layout->buttons.size(), 3u);
  EXPECT_EQ(layout->buttons[0].application, 600);
  EXPECT_EQ(layout->buttons[1].application, 500);
  EXPECT_EQ(layout->buttons[2].rect, (PixelRect{1500, 770, 30, 30})) << "the thickness of the panel holding it";
}

}  // namespace
}  // namespace lumora::platform::x11
