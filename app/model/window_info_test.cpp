/*
 * Tests `loadWindows` and `loadStageGroupWindows` on a tracked simulated desktop for one
 * application, "Editor". The tests cover stacking order, the active mark, the minimized-window
 * setting, Space marks, titles, and how a stage group's window ids resolve to an application. Each
 * test opens windows and settles virtual time so the engine has caught up. It then loads through
 * the fixture's task runner.
 */
#include "app/model/window_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/model/testing/tracked_desktop_test.h"
#include "platform/sim/peripherals/sim_user_defaults.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
using platform::SpaceID;
using platform::WindowNumber;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<WindowNumber> idsOf(const std::vector<WindowInfo>& windows) {
  std::vector<WindowNumber> ids;
  for (const WindowInfo& window : windows) ids.push_back(window.id);
  return ids;
}

// The window marked active, if any; fails the test when more than one is.
std::optional<WindowNumber> activeOf(const std::vector<WindowInfo>& windows) {
  std::optional<WindowNumber> active;
  for (const WindowInfo& window : windows) {
    if (!window.isActive) continue;
    EXPECT_FALSE(active) << "two active windows";
    active = window.id;
  }
  return active;
}

const WindowInfo& infoOf(const std::vector<WindowInfo>& windows, WindowNumber id) {
  const auto found = std::find_if(windows.begin(), windows.end(), [id](const WindowInfo& w) { return w.id == id; });
  // Throws so a missing window fails the test instead of dereferencing an end iterator.
  if (found == windows.end()) throw std::logic_error("no window " + std::to_string(id));
  return *found;
}

class WindowInfoTest : public testing::TrackedDesktopTest {
 protected:
  // The given title always overrides any in `spec`.
  WindowNumber open(const std::string& title, sim::WindowSpec spec = {}) {
    spec.title = title;
    return desktop.openWindow(editor, spec);
  }
  // Settles so the engine has seen the change before the next load.
  void minimize(WindowNumber window) {
    desktop.setWindowMinimized(window, true);
    settle();
  }

  // Launched as a member initializer, after the base constructor has already begun tracking.
  platform::Pid editor = launchApp("Editor");
};

TEST_F(WindowInfoTest, WindowsComeInTheWindowServersOrderWithTheFrontmostOpenOneActive) {
  const WindowNumber first = open("First", {.frame = {{10, 20}, {640, 480}}});
  const WindowNumber second = open("Second");
  const WindowNumber third = open("Third");
  // Raising `first` gives the stacking first, third, second: the later-opened windows sit in front
  // of older ones.
  desktop.raiseWindow(first);
  settle();

  std::vector<WindowInfo> windows = load(editor);
  ASSERT_THAT(idsOf(windows), ElementsAre(first, third, second));
  EXPECT_EQ(activeOf(windows), first);
  const WindowInfo& info = windows[0];
  EXPECT_EQ(info.title, "First");
  EXPECT_EQ(info.frame, (platform::Rect{{10, 20}, {640, 480}}));
  EXPECT_EQ(info.pid, editor);
  EXPECT_FALSE(info.isMinimized);
  EXPECT_FALSE(info.isOnAnotherSpace);
  EXPECT_THAT(info.spaces, ElementsAre(static_cast<std::uint64_t>(desktop.currentSpace(1))));
  ASSERT_TRUE(info.capturedWindow);
  EXPECT_EQ(info.capturedWindow->id(), first);

  // A minimized window keeps its place; the next open one becomes active.
  minimize(first);
  windows = load(editor);
  EXPECT_THAT(idsOf(windows), ElementsAre(first, third, second));
  EXPECT_TRUE(windows[0].isMinimized);
  EXPECT_EQ(activeOf(windows), third);

  minimize(third);
  minimize(second);
  // With every window minimized, none is active.
  EXPECT_EQ(activeOf(load(editor)), std::nullopt);
}

TEST_F(WindowInfoTest, MinimizedWindowsAreLeftOutOnlyWhenTheSettingReadsFalse) {
  const WindowNumber open1 = open("Open");
  const WindowNumber hidden = open("Minimized");
  minimize(hidden);
  struct Case {
    std::string name;
    platform::Value setting;
    std::vector<WindowNumber> expected;
  };
  // Absent and "no" fall back to the default of true; 0 reads as false. The minimized window,
  // opened later, stacks in front.
  const Case cases[] = {
      {"absent", platform::Value(), {hidden, open1}},
      {"true", platform::Value(true), {hidden, open1}},
      {"false", platform::Value(false), {open1}},
      {"zero, which reads as false", platform::Value(0), {open1}},
      {"one, which reads as true", platform::Value(1), {hidden, open1}},
      {"not a boolean", platform::Value("no"), {hidden, open1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same key is overwritten each case, so no case depends on the one before.
    desktop.userDefaultsSim().set("showMinimizedWindows", c.setting);
    EXPECT_EQ(idsOf(load(editor)), c.expected);
  }
}

TEST_F(WindowInfoTest, SpaceMarks) {
  desktop.addDisplay({.id = 2, .frame = {{1440, 0}, {1280, 800}}});
  const SpaceID away = desktop.addSpace(1);
  const SpaceID secondDisplays = desktop.currentSpace(2);
  const WindowNumber here = open("Here");
  const WindowNumber onSecondDisplay = open("Second display", {.spaces = std::vector<SpaceID>{secondDisplays}});
  // Minimized and on `away`, which neither display shows, so it counts as elsewhere.
  const WindowNumber elsewhere = open("Elsewhere", {.minimized = true, .spaces = std::vector<SpaceID>{away}});
  settle();

  const std::vector<WindowInfo> windows = load(editor);
  EXPECT_FALSE(infoOf(windows, here).isOnAnotherSpace);
  EXPECT_FALSE(infoOf(windows, onSecondDisplay).isOnAnotherSpace);
  EXPECT_TRUE(infoOf(windows, elsewhere).isOnAnotherSpace);
  EXPECT_THAT(infoOf(windows, elsewhere).spaces, ElementsAre(static_cast<std::uint64_t>(away)));

  // Without the current Spaces every window that reports one counts as elsewhere.
  desktop.setPrivateCallMissing(sim::PrivateCall::copyManagedDisplaySpaces, true);
  for (const WindowInfo& window : load(editor)) EXPECT_TRUE(window.isOnAnotherSpace) << window.title;
}

TEST_F(WindowInfoTest, AWindowWithoutSpacesIsHereAndListedLast) {
  const WindowNumber listed = open("Listed");
  // On no Space, so absent from the stacking list and placed last. Its empty Space list reads as
  // here.
  const WindowNumber unlisted = open("Unlisted", {.spaces = std::vector<SpaceID>{}});
  settle();

  const std::vector<WindowInfo> windows = load(editor);
  ASSERT_THAT(idsOf(windows), ElementsAre(listed, unlisted));
  EXPECT_THAT(windows[1].spaces, IsEmpty());
  EXPECT_FALSE(windows[1].isOnAnotherSpace);
}

TEST_F(WindowInfoTest, AnEmptyTitleStaysEmpty) {
  // An empty title is still a present title, so the application name does not replace it.
  open("");
  settle();
  const std::vector<WindowInfo> windows = load(editor);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].title, "");
}

TEST_F(WindowInfoTest, AStageGroupKeepsItsOrderAndLeavesOutWhatTheApplicationsListLacks) {
  const WindowNumber ten = open("Ten", {.number = 10});
  const WindowNumber twenty = open("Twenty", {.number = 20});
  // Too small for the engine to track, yet listed by the window server.
  open("Thirty", {.frame = {{0, 0}, {50, 50}}, .number = 30});
  desktop.raiseWindow(ten);
  settle();

  // Window 30 is the editor's, so it resolves the application. It is dropped for missing from the
  // engine's list, and 20, 10 keep the group's order.
  const auto [app, windows] = vitrail::testing::runTask(runtime, loadStageGroupWindows(*engine, {30, 20, 10}));
  ASSERT_TRUE(app);
  EXPECT_EQ(app->processIdentifier(), editor);
  EXPECT_THAT(idsOf(windows), ElementsAre(twenty, ten));
  // `ten` is active because it was raised in front.
  EXPECT_TRUE(infoOf(windows, ten).isActive);
}

TEST_F(WindowInfoTest, AStageGroupThatResolvesToNothingHasNoApplication) {
  const WindowNumber tracked = open("Tracked");
  const WindowNumber untracked = open("Small", {.frame = {{0, 0}, {50, 50}}});
  const platform::Pid other = launchApp("Other");
  const WindowNumber foreign = desktop.openWindow(other, {.title = "Foreign"});
  settle();
  struct Case {
    std::string name;
    std::vector<std::uint32_t> ids;
  };
  // The cases fail at different points: no ids at all, no window-server row for 4242, and an owner
  // found but none of its ids in the editor's list. The foreign window is left out because only
  // the first id's owner is consulted.
  const Case cases[] = {
      {"no windows", {}},
      {"a first window that is gone", {4242, tracked}},
      {"none in the application's list", {untracked}},
      {"other applications' windows are left out", {untracked, foreign}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [app, windows] = vitrail::testing::runTask(runtime, loadStageGroupWindows(*engine, c.ids));
    EXPECT_FALSE(app);
    EXPECT_THAT(windows, IsEmpty());
  }
}

}  // namespace
}  // namespace lumora::app
