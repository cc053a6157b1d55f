#include "platform/sim/sim_desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/peripherals/sim_application_preferences.h"
#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

using ::testing::ElementsAre;

class DockTest : public SimDesktopTest {
 protected:
  Value read(const Element& e, const char* attribute) { return ax.copyAttributeValue(e, attribute).value; }
  std::string text(const Element& e, const char* attribute) {
    const Value v = read(e, attribute);
    return v.string() ? *v.string() : "-";
  }
  Array dockItems() {
    const Element dock = ax.createApplication(*desktop.dockPid());
    const Array children = *read(dock, ax::kChildren).array();
    EXPECT_EQ(children.size(), 1u);
    EXPECT_EQ(text(*children[0].element(), ax::kRole), ax::kRoleList);
    return *read(*children[0].element(), ax::kChildren).array();
  }
};

TEST_F(DockTest, TreeListsPersistentItemsThenRunningAppsThenSeparatorAndTrash) {
  desktop.install(AppSpec{"com.example.music", "Music", "", ActivationPolicy::regular, true, nullptr});
  desktop.setDockPersistentItems({
      {DockItemSpec::Kind::application, "com.apple.finder", {}, {}},
      {DockItemSpec::Kind::application, "com.example.music", {}, {}},
      {DockItemSpec::Kind::folder, {}, "Downloads", "file:///Users/user/Downloads/"},
  });
  launchApp("Mail");
  launchApp("Helper", ActivationPolicy::accessory);

  std::vector<std::string> rows;
  for (const Value& item : dockItems()) {
    const Element& e = *item.element();
    const Value url = read(e, ax::kUrl);
    rows.push_back(text(e, ax::kRole) + " " + text(e, ax::kSubrole) + " " + text(e, ax::kTitle) + " " +
                   (url.url() ? url.url()->text : "-"));
  }
  EXPECT_THAT(rows, ElementsAre(
                        "AXDockItem AXApplicationDockItem Finder file:///System/Library/CoreServices/Finder.app/",
                        "AXDockItem AXApplicationDockItem Music file:///Applications/Music.app/",
                        "AXDockItem AXFolderDockItem Downloads file:///Users/user/Downloads/",
                        "AXDockItem AXApplicationDockItem Mail file:///Applications/Mail.app/",
                        "AXDockItem AXSeparatorDockItem - -",
                        "AXDockItem AXTrashDockItem Trash file:///Users/user/.Trash/"));
}

TEST_F(DockTest, ItemsAreLaidOutAlongTheBottomEdgeAndHitByPosition) {
  const Array items = dockItems();
  const Element& finder = *items[0].element();
  const Point p = *read(finder, ax::kPosition).axValue()->point();
  const Size s = *read(finder, ax::kSize).axValue()->size();
  EXPECT_EQ(s, (Size{kDockItemSize, kDockItemSize}));
  EXPECT_EQ(p.y, 900 - 64 + (64 - kDockItemSize) / 2);
  EXPECT_EQ(desktop.dockItemFrame("com.apple.finder"), (Rect{p, s}));

  auto hit = ax.copyElementAtPosition(ax.createSystemWide(), static_cast<float>(p.x + 1), static_cast<float>(p.y + 1));
  ASSERT_TRUE(hit.ok());
  EXPECT_EQ(hit.value, finder);
}

TEST_F(DockTest, SideDockLaysItemsOutDownTheEdgeAndShrinksTheVisibleFrame) {
  desktop.setDock({DockEdge::left, 70});
  const Point p = *read(*dockItems()[0].element(), ax::kPosition).axValue()->point();
  EXPECT_EQ(p.x, (70 - kDockItemSize) / 2);
  const Screen screen = desktop.screens().screens().at(0);
  EXPECT_EQ(screen.visibleFrame, (Rect{{70, 0}, {1440 - 70, 900 - kMenuBarHeight}}));
}

TEST_F(DockTest, BadgeIsTheStatusLabelUntilCleared) {
  const Pid mail = launchApp("Mail");
  const auto mailItem = [&] { return *dockItems()[1].element(); };
  EXPECT_EQ(ax.copyAttributeValue(mailItem(), ax::kStatusLabel).error, AXError::noValue);
  desktop.setDockBadge("com.example.Mail", "3");
  EXPECT_EQ(read(mailItem(), ax::kStatusLabel), Value("3"));
  desktop.setDockBadge("com.example.Mail", std::nullopt);
  EXPECT_EQ(ax.copyAttributeValue(mailItem(), ax::kStatusLabel).error, AXError::noValue);
  desktop.setDockBadge("com.example.Mail", "1");
  desktop.terminate(mail);
  EXPECT_EQ(dockItems().size(), 3u) << "Finder, separator, trash";
}

TEST_F(DockTest, PressingAnItemActivatesOrLaunchesItsApplication) {
  desktop.install(AppSpec{"com.example.music", "Music", "", ActivationPolicy::regular, true, nullptr});
  desktop.setDockPersistentItems({{DockItemSpec::Kind::application, "com.example.music", {}, {}}});
  EXPECT_EQ(ax.performAction(*dockItems()[0].element(), ax::kActionPress), AXError::success);
  const auto music = desktop.pidForBundle("com.example.music");
  ASSERT_TRUE(music.has_value());
  EXPECT_EQ(desktop.frontmostPid(), music);
}

TEST_F(DockTest, ClickingAnIconActivatesItsApplicationAndAFolderOpens) {
  const Pid mail = launchApp("Mail");
  desktop.setDockPersistentItems({{DockItemSpec::Kind::application, "com.apple.finder", {}, {}},
                                  {DockItemSpec::Kind::folder, {}, "Downloads", "file:///Users/user/Downloads/"}});
  const Rect mailIcon = *desktop.dockItemFrame("com.example.Mail");
  desktop.clickDock({mailIcon.midX(), mailIcon.midY()});
  EXPECT_EQ(desktop.frontmostPid(), mail);
  desktop.clickDock({mailIcon.minX() - kDockItemSpacing - kDockItemSize / 2, mailIcon.midY()});
  EXPECT_THAT(desktop.openedURLs(), ElementsAre("file:///Users/user/Downloads/"));
  desktop.clickDock({5, 5});
  EXPECT_EQ(desktop.frontmostPid(), mail);
}

TEST_F(DockTest, AbsentDockHasNoTree) {
  const Pid dock = *desktop.dockPid();
  const Element element = ax.createApplication(dock);
  desktop.terminate(dock);
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kChildren).error, AXError::invalidUIElement);
  EXPECT_FALSE(desktop.dockPid().has_value());
}

class StageManagerTest : public SimDesktopTest {};

TEST_F(StageManagerTest, ElementAtAButtonCarriesItsGroupsWindows) {
  const Pid app = launchApp("Editor");
  const WindowNumber a = openWindow(app, "A");
  const WindowNumber b = openWindow(app, "B");
  desktop.setStageManagerGroups({{{a}}, {{b, a}}});
  const Rect second = SimDesktop::stageButtonFrame(1);
  const auto at = [&] {
    return ax.copyElementAtPosition(ax.createSystemWide(), static_cast<float>(second.midX()),
                                    static_cast<float>(second.midY()));
  };
  EXPECT_EQ(at().error, AXError::noValue) << "no strip while Stage Manager is off";

  desktop.setStageManagerEnabled(true);
  EXPECT_EQ(desktop.applicationPreferencesSim().copyAppValue("GloballyEnabled", "com.apple.WindowManager"), Value(true));
  auto hit = at();
  ASSERT_TRUE(hit.ok());
  EXPECT_EQ(ax.copyAttributeValue(hit.value, ax::kRole).value, Value(ax::kRoleButton));
  EXPECT_EQ(ax.getPid(hit.value).value, desktop.windowManagerPid());
  EXPECT_EQ(ax.copyAttributeValue(hit.value, ax::kWindowsIDs).value, Value(Array{Value(b), Value(a)}));
  EXPECT_EQ(ax.copyAttributeValue(hit.value, ax::kPosition).value, Value(second.origin));
}

TEST_F(StageManagerTest, ElementAtPositionFindsWindowsFrontToBackAndTheirButtons) {
  const Pid app = launchApp("Editor");
  const WindowNumber back = openWindow(app, "Back", {{0, 100}, {500, 500}});
  const WindowNumber front = openWindow(app, "Front", {{300, 100}, {500, 500}});
  auto at = [&](float x, float y) { return ax.getWindow(ax.copyElementAtPosition(ax.createSystemWide(), x, y).value); };
  EXPECT_EQ(at(400, 300)->value, front);
  EXPECT_EQ(at(100, 300)->value, back);
  desktop.raiseWindow(back);
  EXPECT_EQ(at(400, 300)->value, back);
  const Element close = ax.copyElementAtPosition(ax.createSystemWide(), 10, 110).value;
  EXPECT_EQ(ax.copyAttributeValue(close, ax::kSubrole).value, Value("AXCloseButton"));
}

TEST(SimScreensTest, ScreensAreFlippedToBottomLeftWithVisibleFrames) {
  SimDesktopOptions options;
  options.displays = {DisplaySpec{1, {{0, 0}, {1440, 900}}, 2.0}, DisplaySpec{2, {{1440, -180}, {1920, 1080}}, 1.0}};
  SimDesktop desktop(options);
  const auto screens = desktop.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].frame, (Rect{{0, 0}, {1440, 900}}));
  EXPECT_EQ(screens[0].visibleFrame, (Rect{{0, 64}, {1440, 900 - 64 - kMenuBarHeight}}));
  EXPECT_EQ(screens[1].frame, (Rect{{1440, 0}, {1920, 1080}}));
  EXPECT_EQ(screens[1].visibleFrame, (Rect{{1440, 0}, {1920, 1080 - kMenuBarHeight}}));
  EXPECT_EQ(desktop.screens().mainScreen()->displayID, 1u);
}

TEST(SimDesktopOptionsTest, SystemProcessesCanBeLeftOut) {
  SimDesktopOptions options;
  options.withDock = options.withFinder = options.withNotificationCenter = false;
  SimDesktop desktop(options);
  EXPECT_FALSE(desktop.dockPid() || desktop.finderPid() || desktop.notificationCenterPid());
  EXPECT_TRUE(desktop.windowManagerPid().has_value());
  EXPECT_THROW(desktop.showBanner("Hello"), std::invalid_argument);
  options.displays.clear();
  EXPECT_THROW(SimDesktop{options}, std::invalid_argument);
}

class SystemEventsTest : public SimDesktopTest {};

TEST_F(SystemEventsTest, LockAndScreensaverArePostedOnTheDistributedCenter) {
  std::vector<std::string> seen;
  auto token = desktop.distributedCenter().addObserver("", &runtime.main(),
                                                       [&](const Notification& n) { seen.push_back(n.name); });
  desktop.startScreensaver();
  desktop.lockScreen();
  desktop.stopScreensaver();
  desktop.unlockScreen();
  runtime.runUntilIdle();
  EXPECT_THAT(seen, ElementsAre("com.apple.screensaver.didStart", "com.apple.screenIsLocked",
                                "com.apple.screensaver.didStop", "com.apple.screenIsUnlocked"));
}

class BannerTest : public SimDesktopTest {};

TEST_F(BannerTest, BannersComeAndGoAsNotificationCenterWindows) {
  const Pid centre = *desktop.notificationCenterPid();
  NotificationLog log;
  auto observer = ax.createObserver(centre, log.callback()).value;
  const Element app = ax.createApplication(centre);
  observer->addNotification(app, ax::kWindowCreated, nullptr);
  observer->addNotification(app, ax::kUIElementDestroyed, nullptr);
  observer->setScheduledOnMainRunLoop(true);

  const WindowNumber banner = desktop.showBanner("New message");
  EXPECT_EQ(desktop.window(banner)->owner, centre);
  desktop.dismissBanner(banner);
  runtime.runUntilIdle();
  EXPECT_THAT(log.names, ElementsAre(ax::kWindowCreated, ax::kUIElementDestroyed));
}

}  // namespace
}  // namespace lumora::platform::sim
