/*
 * These tests check the simulated desktop's Dock, Stage Manager strip, screens, options,
 * identifier rules, system events and banners, mostly by reading what the accessibility seam
 * reports and comparing it with the desktop's own views. The fixtures derive from SimDesktopTest,
 * whose `desktop`, `ax`, `runtime`, `launchApp` and `openWindow` the tests use. Dock items are
 * reached through the Dock process's single AXList child. Click tests inject input through
 * `eventsSim()` and then run the runtime until idle, because the Dock reacts on the main executor.
 */
#include "platform/sim/sim_desktop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/sim/peripherals/sim_application_preferences.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

using ::testing::ElementsAre;

class DockTest : public SimDesktopTest {
 protected:
  // Only the value is kept; a failed read yields whatever Value the result holds, and callers that
  // care about the error read `.error` directly.
  Value read(const Element& e, const char* attribute) { return ax.copyAttributeValue(e, attribute).value; }
  // A missing or non-string attribute becomes "-", so a row shows the separator's absent title and
  // URL as "- -".
  std::string text(const Element& e, const char* attribute) {
    const Value v = read(e, attribute);
    return v.string() ? *v.string() : "-";
  }
  // Checks the shape the Dock tree must have: the application element has exactly one child, an
  // AXList, whose children are the items. The list is re-read on every call, so it reflects
  // launches and terminations made in between.
  Array dockItems() {
    const Element dock = ax.createApplication(*desktop.dockPid());
    const Array children = *read(dock, ax::kChildren).array();
    EXPECT_EQ(children.size(), 1u);
    EXPECT_EQ(text(*children[0].element(), ax::kRole), ax::kRoleList);
    return *read(*children[0].element(), ax::kChildren).array();
  }
};

// Music is listed although it is not running, because it is a persistent item; Mail follows the
// folder as a running regular app not kept in the Dock; the accessory Helper gets no item at all.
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
    // The folder and application items expose their URL as a url value; the separator has none,
    // which shows as "-".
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

// With the default 64-point Dock at the bottom of the 900-point primary display, the item's top is
// 900 - 64 + (64 - 48) / 2 = 844, so it is centred in the strip.
TEST_F(DockTest, ItemsAreLaidOutAlongTheBottomEdgeAndHitByPosition) {
  const Array items = dockItems();
  const Element& finder = *items[0].element();
  const Point p = *read(finder, ax::kPosition).axValue()->point();
  const Size s = *read(finder, ax::kSize).axValue()->size();
  EXPECT_EQ(s, (Size{kDockItemSize, kDockItemSize}));
  EXPECT_EQ(p.y, 900 - 64 + (64 - kDockItemSize) / 2);
  EXPECT_EQ(desktop.dockItemFrame("com.apple.finder"), (Rect{p, s}));

  // A point one unit inside the item's top-left corner must hit the same element that the tree
  // returned; the seam takes float coordinates.
  auto hit = ax.copyElementAtPosition(ax.createSystemWide(), static_cast<float>(p.x + 1), static_cast<float>(p.y + 1));
  ASSERT_TRUE(hit.ok());
  EXPECT_EQ(hit.value, finder);
}

// With a 70-point Dock on the left, the item's x is (70 - 48) / 2 = 11. The visible frame loses 70
// points of width to the Dock and 25 of height to the menu bar, and starts at y 0 because nothing
// sits at the bottom.
TEST_F(DockTest, SideDockLaysItemsOutDownTheEdgeAndShrinksTheVisibleFrame) {
  desktop.setDock({DockEdge::left, 70});
  const Point p = *read(*dockItems()[0].element(), ax::kPosition).axValue()->point();
  EXPECT_EQ(p.x, (70 - kDockItemSize) / 2);
  const Screen screen = desktop.screens().screens().at(0);
  EXPECT_EQ(screen.visibleFrame, (Rect{{70, 0}, {1440 - 70, 900 - kMenuBarHeight}}));
}

TEST_F(DockTest, BadgeIsTheStatusLabelUntilCleared) {
  const Pid mail = launchApp("Mail");
  // After Mail launches, the items are Finder, Mail, separator and trash, so index 1 is Mail; the
  // lambda re-reads the tree each time.
  const auto mailItem = [&] { return *dockItems()[1].element(); };
  // Without a badge the status label is reported as a noValue error, not as an empty string.
  EXPECT_EQ(ax.copyAttributeValue(mailItem(), ax::kStatusLabel).error, AXError::noValue);
  desktop.setDockBadge("com.example.Mail", "3");
  EXPECT_EQ(read(mailItem(), ax::kStatusLabel), Value("3"));
  desktop.setDockBadge("com.example.Mail", std::nullopt);
  EXPECT_EQ(ax.copyAttributeValue(mailItem(), ax::kStatusLabel).error, AXError::noValue);
  // Mail is badged again before it terminates, to show that terminating a badged application still
  // removes its item.
  desktop.setDockBadge("com.example.Mail", "1");
  desktop.terminate(mail);
  EXPECT_EQ(dockItems().size(), 3u) << "Finder, separator, trash";
}

// Music is installed but not running, so pressing its item launches it and makes it frontmost;
// before the press `pidForBundle` would find nothing.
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
  // The items run Finder, Downloads, Mail, so one spacing plus half an item left of Mail's left
  // edge is the centre of the Downloads folder, which gets opened.
  desktop.clickDock({mailIcon.minX() - kDockItemSpacing - kDockItemSize / 2, mailIcon.midY()});
  EXPECT_THAT(desktop.openedURLs(), ElementsAre("file:///Users/user/Downloads/"));
  // (5, 5) lies far above the bottom strip, so this click must leave Mail frontmost.
  desktop.clickDock({5, 5});
  EXPECT_EQ(desktop.frontmostPid(), mail);
}

// Clicks injected as input, which the Dock sees as the real one does.
class DockClickTest : public DockTest {
 protected:
  void pointAt(const std::string& bundleID) {
    const Rect item = *desktop.dockItemFrame(bundleID);
    events.movePointerTopLeft({item.midX(), item.midY()}, 900);
  }

  SimEvents& events = desktop.eventsSim();
};

// The Option modifier shows that modifiers do not matter. Right after the click the Finder, active
// from the start, is still frontmost. Both monitor callbacks see Mail inactive, so the monitors
// receive the down and up events before the Dock activates anything.
TEST_F(DockClickTest, ALeftClickOnAnItemActivatesItsApplicationOnceTheMonitorsSawTheClick) {
  const Pid mail = launchApp("Mail");
  std::vector<std::string> seen;
  events.addGlobalMonitor(eventMask(EventType::leftMouseDown) | eventMask(EventType::leftMouseUp), [&](const Event& e) {
    seen.push_back(std::string(e.type == EventType::leftMouseDown ? "down" : "up") +
                   (desktop.frontmostPid() == mail ? ": Mail active" : ": Mail inactive"));
  });
  pointAt("com.example.Mail");
  events.click(MouseButton::left, modifier::kOption);
  EXPECT_EQ(desktop.frontmostPid(), desktop.finderPid()) << "the Dock reacts on the main executor";

  runtime.runUntilIdle();
  EXPECT_EQ(desktop.frontmostPid(), mail);
  EXPECT_THAT(seen, ElementsAre("down: Mail inactive", "up: Mail inactive"));
}

// Pids 301–304 belong to the system processes and the installed Music keeps 305, so the desktop's
// own next pid for Mail is 306.
TEST_F(DockClickTest, AClickOnAnInstalledApplicationLaunchesItUnderThePidTheBundleKeeps) {
  desktop.install(AppSpec{.bundleID = "com.example.music", .name = "Music", .pid = 305});
  desktop.setDockPersistentItems({{DockItemSpec::Kind::application, "com.example.music", {}, {}}});
  EXPECT_EQ(launchApp("Mail"), 306) << "the desktop's own pids pass over the kept one";

  pointAt("com.example.music");
  events.click(MouseButton::left);
  runtime.runUntilIdle();
  // The click launches Music under the pid its bundle kept, and the launch also makes it
  // frontmost.
  EXPECT_EQ(desktop.pidForBundle("com.example.music"), 305);
  EXPECT_EQ(desktop.frontmostPid(), 305);
}

TEST_F(DockClickTest, OnlyTheLeftButtonGoingDownAndUpOnTheSameItemPressesIt) {
  const Pid mail = launchApp("Mail");
  struct Case {
    const char* name;
    std::function<void()> input;
  };
  // Each case is input that must not press Mail's item: the wrong button, a release on a different
  // item, a press that began off the Dock, or a click landing on one of this application's own
  // windows covering the Dock strip.
  const Case cases[] = {
      {"right click",
       [&] {
         pointAt("com.example.Mail");
         events.click(MouseButton::right);
       }},
      {"released on another item",
       [&] {
         pointAt("com.apple.finder");
         events.mouseDown(MouseButton::left);
         pointAt("com.example.Mail");
         events.mouseUp(MouseButton::left);
       }},
      {"pressed off the Dock",
       [&] {
         events.movePointerTopLeft({5, 5}, 900);
         events.mouseDown(MouseButton::left);
         pointAt("com.example.Mail");
         events.mouseUp(MouseButton::left);
       }},
      {"on the application's own window over the Dock",
       [&] {
         events.setOwnWindowFrames([] { return std::vector<Rect>{{{0, 0}, {1440, 100}}}; });
         pointAt("com.example.Mail");
         events.click(MouseButton::left);
         // The own-window frames are reset so that the remaining cases and the final click are not
         // swallowed.
         events.setOwnWindowFrames(nullptr);
       }},
  };
  for (const Case& c : cases) {
    c.input();
    runtime.runUntilIdle();
    // The Finder stays frontmost after each case; since nothing changes between cases, a press by
    // any one of them would make every later check fail too.
    EXPECT_EQ(desktop.frontmostPid(), desktop.finderPid()) << c.name;
  }
  // A plain click after all the cases shows that none of them left the Dock unable to react.
  pointAt("com.example.Mail");
  events.click(MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_EQ(desktop.frontmostPid(), mail) << "a plain click after them";
}

TEST_F(DockTest, AbsentDockHasNoTree) {
  const Pid dock = *desktop.dockPid();
  const Element element = ax.createApplication(dock);
  desktop.terminate(dock);
  // An element created while the Dock ran turns invalid once it terminates, rather than reporting
  // an empty list.
  EXPECT_EQ(ax.copyAttributeValue(element, ax::kChildren).error, AXError::invalidUIElement);
  EXPECT_FALSE(desktop.dockPid().has_value());
}

// The view is checked item by item against the tree, with each frame origin equal to the AX
// position. Only Music was installed with an icon, so only its row says "own icon"; Finder and
// Mail get generated icons (null) and are marked running.
TEST_F(DockTest, ViewShowsEachItemAsTheTreeLaysItOutWithBadgesRunningMarksAndOwnIcons) {
  auto icon = std::make_shared<ImageData>(ImageData{1, 1, {10, 20, 30, 255}});
  desktop.install(AppSpec{"com.example.music", "Music", "", ActivationPolicy::regular, true, icon});
  desktop.setDockPersistentItems({{DockItemSpec::Kind::application, "com.apple.finder", {}, {}},
                                  {DockItemSpec::Kind::application, "com.example.music", {}, {}},
                                  {DockItemSpec::Kind::folder, {}, "Downloads", "file:///Users/user/Downloads/"}});
  launchApp("Mail");
  desktop.setDockBadge("com.example.Mail", "3");

  const auto view = desktop.dockView();
  ASSERT_TRUE(view.has_value());
  using Kind = DockItemView::Kind;
  std::vector<std::string> rows;
  const Array tree = dockItems();
  ASSERT_EQ(view->items.size(), tree.size());
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const DockItemView& item = view->items[i];
    const Point position = *read(*tree[i].element(), ax::kPosition).axValue()->point();
    EXPECT_EQ(item.frame.origin, position) << item.title;
    // Any kind not named in this chain, which here means file items, falls through to "file".
    const char* kind = item.kind == Kind::application ? "app"
                       : item.kind == Kind::folder    ? "folder"
                       : item.kind == Kind::separator ? "separator"
                       : item.kind == Kind::trash     ? "trash"
                                                      : "file";
    rows.push_back(std::string(kind) + " " + item.title + (item.running ? " running" : "") +
                   (item.badge ? " badge " + *item.badge : "") + (item.icon ? " own icon" : ""));
  }
  EXPECT_THAT(rows, ElementsAre("app Finder running", "app Music own icon", "folder Downloads", "app Mail running badge 3",
                                "separator ", "trash Trash"));
  EXPECT_EQ(view->edge, DockEdge::bottom);
  // A bottom Dock's strip ends at the primary display's bottom edge, y 900.
  EXPECT_EQ(view->frame.maxY(), 900);

  desktop.terminate(*desktop.dockPid());
  EXPECT_FALSE(desktop.dockView().has_value());
}

class StageManagerTest : public SimDesktopTest {};

// Groups set while Stage Manager is off stay hidden. After the WindowManager terminates they are
// hidden again even though Stage Manager is still on.
TEST_F(StageManagerTest, StripShowsItsGroupsOnlyWhileOnAndTheWindowManagerRuns) {
  const Pid app = launchApp("Editor");
  const WindowNumber a = openWindow(app, "A");
  desktop.setStageManagerGroups({{{a}}});
  EXPECT_TRUE(desktop.visibleStageGroups().empty());
  desktop.setStageManagerEnabled(true);
  ASSERT_EQ(desktop.visibleStageGroups().size(), 1u);
  EXPECT_THAT(desktop.visibleStageGroups()[0].windows, ElementsAre(a));
  desktop.terminate(*desktop.windowManagerPid());
  EXPECT_TRUE(desktop.visibleStageGroups().empty());
}

TEST_F(StageManagerTest, ElementAtAButtonCarriesItsGroupsWindows) {
  const Pid app = launchApp("Editor");
  const WindowNumber a = openWindow(app, "A");
  const WindowNumber b = openWindow(app, "B");
  desktop.setStageManagerGroups({{{a}}, {{b, a}}});
  // Following the header's layout, button 1 sits at x 8 with top 25 + 16 + 120 + 16 = 177 and is
  // 120 square, so its centre is (68, 237).
  const Rect second = SimDesktop::stageButtonFrame(1);
  const auto at = [&] {
    return ax.copyElementAtPosition(ax.createSystemWide(), static_cast<float>(second.midX()),
                                    static_cast<float>(second.midY()));
  };
  EXPECT_EQ(at().error, AXError::noValue) << "no strip while Stage Manager is off";

  desktop.setStageManagerEnabled(true);
  // Turning Stage Manager on also writes GloballyEnabled = true into the WindowManager's
  // preferences domain.
  EXPECT_EQ(desktop.applicationPreferencesSim().copyAppValue("GloballyEnabled", "com.apple.WindowManager"), Value(true));
  auto hit = at();
  ASSERT_TRUE(hit.ok());
  EXPECT_EQ(ax.copyAttributeValue(hit.value, ax::kRole).value, Value(ax::kRoleButton));
  EXPECT_EQ(ax.getPid(hit.value).value, desktop.windowManagerPid());
  // The button lists its group's windows in the order the group gave them, b before a.
  EXPECT_EQ(ax.copyAttributeValue(hit.value, ax::kWindowsIDs).value, Value(Array{Value(b), Value(a)}));
  EXPECT_EQ(ax.copyAttributeValue(hit.value, ax::kPosition).value, Value(second.origin));
}

TEST_F(StageManagerTest, ElementAtPositionFindsWindowsFrontToBackAndTheirButtons) {
  const Pid app = launchApp("Editor");
  // The windows overlap on x 300–500; (400, 300) lies in both and (100, 300) only in Back.
  const WindowNumber back = openWindow(app, "Back", {{0, 100}, {500, 500}});
  const WindowNumber front = openWindow(app, "Front", {{300, 100}, {500, 500}});
  auto at = [&](float x, float y) { return ax.getWindow(ax.copyElementAtPosition(ax.createSystemWide(), x, y).value); };
  EXPECT_EQ(at(400, 300)->value, front);
  EXPECT_EQ(at(100, 300)->value, back);
  desktop.raiseWindow(back);
  EXPECT_EQ(at(400, 300)->value, back);
  // (10, 110) sits just inside Back's top-left corner at (0, 100), where its close button is hit
  // rather than the window itself.
  const Element close = ax.copyElementAtPosition(ax.createSystemWide(), 10, 110).value;
  EXPECT_EQ(ax.copyAttributeValue(close, ax::kSubrole).value, Value("AXCloseButton"));
}

TEST(SimScreensTest, ScreensAreFlippedToBottomLeftWithVisibleFrames) {
  SimDesktopOptions options;
  // The second display's frame is in top-left coordinates and starts 180 points above the
  // primary's top; flipped to bottom-left, its y becomes 900 - (-180 + 1080) = 0.
  options.displays = {DisplaySpec{1, {{0, 0}, {1440, 900}}, 2.0}, DisplaySpec{2, {{1440, -180}, {1920, 1080}}, 1.0}};
  SimDesktop desktop(options);
  const auto screens = desktop.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].frame, (Rect{{0, 0}, {1440, 900}}));
  // The primary's visible frame leaves out the 64-point Dock at the bottom and the menu bar at the
  // top: height 900 - 64 - 25 = 811, starting at y 64. The second display loses only its menu bar.
  EXPECT_EQ(screens[0].visibleFrame, (Rect{{0, 64}, {1440, 900 - 64 - kMenuBarHeight}}));
  EXPECT_EQ(screens[1].frame, (Rect{{1440, 0}, {1920, 1080}}));
  EXPECT_EQ(screens[1].visibleFrame, (Rect{{1440, 0}, {1920, 1080 - kMenuBarHeight}}));
  EXPECT_EQ(desktop.screens().mainScreen()->displayID, 1u);
}

TEST(SimDesktopOptionsTest, SystemProcessesCanBeLeftOutAndKeepTheirPidsOtherwise) {
  SimDesktopOptions options;
  options.withDock = options.withNotificationCenter = false;
  SimDesktop desktop(options);
  // Leaving out the Dock and Notification Center gives them no pids, while Finder and
  // WindowManager keep their fixed ones.
  EXPECT_FALSE(desktop.dockPid() || desktop.notificationCenterPid());
  EXPECT_EQ(desktop.finderPid(), kFinderPid);
  EXPECT_EQ(desktop.windowManagerPid(), kWindowManagerPid);
  // Banners belong to the Notification Center process, so without it `showBanner` is refused.
  EXPECT_THROW(desktop.showBanner("Hello"), std::invalid_argument);
  EXPECT_EQ(desktop.launch(AppSpec{.bundleID = "com.example.mail", .name = "Mail"}), kDockPid)
      << "the absent Dock's pid is free";
  options.displays.clear();
  // A desktop with no display is refused at construction.
  EXPECT_THROW(SimDesktop{options}, std::invalid_argument);
}

class IdentifierTest : public SimDesktopTest {
 protected:
  // Builds a bundle "com.example.<name>" with an optional requested pid.
  static AppSpec app(const std::string& name, std::optional<Pid> pid = std::nullopt) {
    return AppSpec{.bundleID = "com.example." + name, .name = name, .pid = pid};
  }
};

TEST_F(IdentifierTest, RequestedIdentifiersAreUsedAndTheDesktopsOwnPassOverThem) {
  EXPECT_EQ(desktop.dockPid(), kDockPid);
  EXPECT_EQ(desktop.notificationCenterPid(), kNotificationCenterPid);
  // Each request takes the identifier the desktop would have handed out next.
  const Pid notes = desktop.launch(app("Notes", 305));
  EXPECT_EQ(notes, 305);
  EXPECT_EQ(desktop.launch(app("Mail")), 306);
  // The launched process's record stores the pid it got but clears the requested `app.pid`.
  EXPECT_FALSE(desktop.process(notes)->app.pid) << "the record holds the pid, not the request";
  EXPECT_EQ(desktop.openWindow(notes, WindowSpec{.number = 1001}), 1001u);
  EXPECT_EQ(desktop.openWindow(notes, {}), 1002u);
  EXPECT_EQ(desktop.window(1002)->spec.number, 1002u);
  // Banner and window numbers come from one pool, so a banner may take a small free number such as
  // 7.
  EXPECT_EQ(desktop.showBanner("Hello", 7), 7u);
  EXPECT_EQ(desktop.window(7)->owner, desktop.notificationCenterPid());
  // Space 1 is the display's starting Space; requesting 2 takes it, and the desktop's own next id
  // is then 3.
  EXPECT_EQ(desktop.addSpace(1, 2), 2);
  EXPECT_EQ(desktop.addSpace(1), 3);
  EXPECT_THAT(desktop.spaces(1), ElementsAre(1, 2, 3));
}

TEST_F(IdentifierTest, ADisplayStartsOnTheSpaceItNames) {
  SimDesktopOptions options;
  options.displays = {DisplaySpec{.id = 1, .space = 7}, DisplaySpec{.id = 2, .frame = {{1440, 0}, {800, 600}}}};
  SimDesktop named(options);
  // Display 1 starts on the requested Space 7. Display 2 still gets 1, because the desktop's
  // counter starts at 1 and 7 does not block it.
  EXPECT_THAT(named.spaces(1), ElementsAre(7));
  EXPECT_EQ(named.currentSpace(1), 7);
  EXPECT_THAT(named.spaces(2), ElementsAre(1));
}

// Setup: Notes gets 305 and Gone 306 (then terminated); Music keeps 700; window 1001 stays open
// and 1002 is closed; the overlay Space gets id 2 because display 1 holds Space 1.
TEST_F(IdentifierTest, ATakenIdentifierIsRefusedAndChangesNothing) {
  const Pid notes = desktop.launch(app("Notes"));
  const Pid gone = desktop.launch(app("Gone"));
  desktop.terminate(gone);
  desktop.install(app("Music", 700));
  const WindowNumber open = desktop.openWindow(notes, {});
  desktop.closeWindow(desktop.openWindow(notes, {}));
  PrivateWindowServer& server = desktop.privateWindowServer();
  const SpaceID overlay = *server.spaceCreate(server.mainConnectionID(), 1, 0);

  struct Case {
    const char* name;
    std::function<void()> change;
    std::string message;
  };
  const Case cases[] = {
      {"pid of a running process", [&] { desktop.launch(app("Other", kFinderPid)); },
       "pid 302 is already taken by Finder"},
      {"pid of a process that quit", [&] { desktop.launch(app("Other", gone)); }, "pid 306 is already taken by Gone"},
      {"pid an installed bundle keeps", [&] { desktop.launch(app("Other", 700)); },
       "pid 700 is already taken by Music"},
      {"installing under a taken pid", [&] { desktop.install(app("Other", notes)); },
       "pid 305 is already taken by Notes"},
      {"pid 0", [&] { desktop.launch(app("Other", 0)); }, "pid 0 cannot name a process"},
      {"number of an open window", [&] { desktop.openWindow(notes, WindowSpec{.number = open}); },
       "window number 1001 is already taken"},
      {"number of a closed window", [&] { desktop.openWindow(notes, WindowSpec{.number = 1002}); },
       "window number 1002 was taken before and is never given out again"},
      {"banner under a window's number", [&] { desktop.showBanner("Hello", open); },
       "window number 1001 is already taken"},
      {"Space of a display", [&] { desktop.addSpace(1, 1); }, "Space 1 is already taken"},
      {"Space made through the private calls", [&] { desktop.addSpace(1, overlay); }, "Space 2 is already taken"},
      {"display starting on a taken Space",
       [&] { desktop.addDisplay(DisplaySpec{.id = 2, .frame = {{1440, 0}, {800, 600}}, .space = 1}); },
       "Space 1 is already taken"},
  };
  for (const Case& c : cases) {
    // Reaching ADD_FAILURE means the change was accepted; a refusal must be std::invalid_argument
    // with exactly the expected message.
    try {
      c.change();
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& refused) {
      EXPECT_EQ(refused.what(), c.message) << c.name;
    }
  }
  // After all the refused calls, no bundle is registered, and the windows, displays and Spaces are
  // as the setup left them.
  EXPECT_FALSE(desktop.pidForBundle("com.example.Other"));
  EXPECT_EQ(desktop.windows().size(), 1u);
  EXPECT_EQ(desktop.displays().size(), 1u);
  EXPECT_THAT(desktop.spaces(1), ElementsAre(1));
  // 305 and 306 are used and 700 is kept for Music, so a launch that requests nothing gets 307.
  EXPECT_EQ(desktop.launch(app("Other")), 307) << "the launch goes through once it asks for nothing";
}

class SystemEventsTest : public SimDesktopTest {};

TEST_F(SystemEventsTest, LockAndScreensaverArePostedOnTheDistributedCenter) {
  std::vector<std::string> seen;
  // An empty name subscribes to every distributed notification; delivery on the main queue happens
  // during `runUntilIdle`, in posting order.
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
  // The log records the observer's notifications for the Notification Center process, which are
  // delivered on the main run loop once the runtime runs.
  auto observer = ax.createObserver(centre, log.callback()).value;
  const Element app = ax.createApplication(centre);
  observer->addNotification(app, ax::kWindowCreated, nullptr);
  observer->addNotification(app, ax::kUIElementDestroyed, nullptr);
  observer->setScheduledOnMainRunLoop(true);

  const WindowNumber banner = desktop.showBanner("New message");
  EXPECT_EQ(desktop.window(banner)->owner, centre);
  desktop.dismissBanner(banner);
  runtime.runUntilIdle();
  // Showing a banner fires window-created and dismissing it fires element-destroyed, exactly as
  // for an application window.
  EXPECT_THAT(log.names, ElementsAre(ax::kWindowCreated, ax::kUIElementDestroyed));
}

}  // namespace
}  // namespace lumora::platform::sim
