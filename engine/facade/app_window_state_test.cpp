// The per-application state over a real window store and Dock badge store, on the simulated
// desktop in virtual time.

#include "engine/facade/app_window_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/model/testing/window_builder.h"
#include "engine/watchers/testing/recorder.h"

namespace vitrail {
namespace {

using lumora::runtime::VirtualRuntime;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Versions = AppWindowState::Versions;

// Every window the fixture stores uses this process id, so the state's per-process reads find
// them.
constexpr Pid kPid = 100;

class AppWindowStateTest : public testing::SimDesktopTest {
 protected:
  // Stores the windows as the process's set.
  void store(const std::vector<testing::WindowSpec>& specs) {
    // All specs go into one set, and the whole set is stored as the process's windows in a single
    // call.
    CapturedWindowSet windows;
    for (const auto& spec : specs) windows.insert(testing::makeWindow(spec));
    repository->store(kPid, windows);
  }

  std::shared_ptr<WindowRepository> repository = std::make_shared<WindowRepository>();
  std::shared_ptr<DockBadgeStore> badgeStore = std::make_shared<DockBadgeStore>();
  // The state shares the fixture's repository and badge store, so anything a test stores is
  // visible through it.
  AppWindowState state{kPid, repository, badgeStore};
};

TEST_F(AppWindowStateTest, StartsAtVersionZeroWithTheDefaultAnimation) {
  EXPECT_EQ(state.pid(), kPid);
  EXPECT_EQ(state.windowVersion(), 0U);
  EXPECT_EQ(state.badgeVersion(), 0U);
  // A new state has an animation set, not none.
  EXPECT_TRUE(state.animation().has_value());
}

TEST_F(AppWindowStateTest, WindowBumpsMoveOnlyTheWindowCounterAndBadgeBumpsMoveBoth) {
  testing::Recorder<Versions> changes(state.changes());

  state.bumpWindowVersion();
  state.bumpBadgeVersion();
  state.bumpWindowVersion();

  EXPECT_EQ(state.windowVersion(), 3U);
  EXPECT_EQ(state.badgeVersion(), 1U);
  // Each send carries the counters after its bump: the badge bump raises windowVersion from 1 to 2
  // and badgeVersion from 0 to 1.
  EXPECT_THAT(changes.values(), ElementsAre(Versions{1, 0}, Versions{2, 1}, Versions{3, 1}));
}

TEST_F(AppWindowStateTest, BumpsHappenInsideTheAnimationWhenOneIsSet) {
  bool inside = false;
  int animations = 0;
  // The animation records that it runs around change() and calls change() exactly once, as the
  // Animation contract requires.
  state.setAnimation([&](const std::function<void()>& change) {
    ++animations;
    inside = true;
    change();
    inside = false;
  });
  std::vector<bool> sentInside;
  const auto subscription = state.changes().subscribe([&](const Versions&) { sentInside.push_back(inside); });

  state.bumpWindowVersion();
  state.bumpBadgeVersion();
  EXPECT_EQ(animations, 2);
  EXPECT_THAT(sentInside, ElementsAre(true, true));

  // With no animation, change() calls the closure directly, so the counter still moves but the
  // animation count stays at 2.
  state.setAnimation(std::nullopt);
  state.bumpWindowVersion();
  EXPECT_EQ(animations, 2);
  // Three, because the window bump and the badge bump inside the animation each raised
  // windowVersion by one before this bump.
  EXPECT_EQ(state.windowVersion(), 3U);
  EXPECT_THAT(sentInside, ElementsAre(true, true, false));
}

TEST_F(AppWindowStateTest, WindowsComeMostRecentlyInteractedWithFirst) {
  const auto at = [](int s) { return VirtualRuntime::defaultStart() + std::chrono::seconds(s); };
  store({{.id = 1, .pid = kPid, .lastInteraction = at(10)},
         {.id = 2, .pid = kPid, .lastInteraction = at(30)},
         {.id = 3, .pid = kPid, .lastInteraction = at(20)}});

  std::vector<WindowID> ids;
  for (const CapturedWindow& window : state.windows()) ids.push_back(window.id());
  // The last interactions are 10, 30 and 20 seconds in, so window 2 comes first and window 1 last.
  EXPECT_THAT(ids, ElementsAre(2, 3, 1));
}

struct WindowFlags {
  bool minimized;
  bool ownerHidden;
};

struct DerivedCase {
  const char* name;
  std::vector<WindowFlags> windows;
  std::size_t count;
  bool allMinimized;
  bool allHidden;
  std::size_t visibleCount;
};
// Prints only the case name, so a failure shows which case broke rather than the raw fields.
void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.name; }


class DerivedValuesTest : public AppWindowStateTest, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedValuesTest, FollowTheStoredWindows) {
  const DerivedCase& c = GetParam();
  std::vector<testing::WindowSpec> specs;
  WindowID id = 1;
  for (const WindowFlags& flags : c.windows) {
    specs.push_back({.id = id++, .pid = kPid, .minimized = flags.minimized, .ownerHidden = flags.ownerHidden});
  }
  // The "None" case stores nothing, so the process has no windows at all.
  if (!specs.empty()) store(specs);

  EXPECT_EQ(state.count(), c.count);
  EXPECT_EQ(state.hasWindows(), c.count > 0);
  EXPECT_EQ(state.allMinimized(), c.allMinimized);
  EXPECT_EQ(state.isMinimized(), c.allMinimized);
  EXPECT_EQ(state.allHidden(), c.allHidden);
  EXPECT_EQ(state.isHidden(), c.allHidden);
  EXPECT_EQ(state.visibleCount(), c.visibleCount);
}

// In "None", both "all" answers are false because of the emptiness guard. In "MinimizedAndHidden",
// allHidden holds but allMinimized does not, since one window is not minimized. In
// "OneMinimizedOneHidden", no "all" holds, yet no window is visible.
INSTANTIATE_TEST_SUITE_P(
    Windows, DerivedValuesTest,
    ::testing::Values(DerivedCase{"None", {}, 0, false, false, 0},
                      DerivedCase{"OneVisibleOneMinimized", {{false, false}, {true, false}}, 2, false, false, 1},
                      DerivedCase{"AllMinimized", {{true, false}, {true, false}}, 2, true, false, 0},
                      DerivedCase{"AllHidden", {{false, true}, {false, true}}, 2, false, true, 0},
                      DerivedCase{"MinimizedAndHidden", {{true, true}, {false, true}}, 2, false, true, 0},
                      DerivedCase{"OneMinimizedOneHidden", {{true, false}, {false, true}}, 2, false, false, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AppWindowStateTest, BadgeValuesReadTheDockBadge) {
  // Launches an application on the simulated desktop so that the badge store has a real process to
  // read the badge of.
  const Pid pid = desktop.launch(testing::appSpec("com.example.mail", "Mail"));
  const AppWindowState mail(pid, repository, badgeStore);
  EXPECT_FALSE(mail.hasBadge());
  EXPECT_EQ(mail.badgeCount(), std::nullopt);

  desktop.setDockBadge("com.example.mail", "12");
  // The badge store reflects a new Dock badge only after refresh, so each label change is followed
  // by one.
  badgeStore->refresh(pid);
  EXPECT_EQ(mail.badgeLabel(), "12");
  EXPECT_TRUE(mail.hasBadge());
  EXPECT_EQ(mail.badgeCount(), 12);

  desktop.setDockBadge("com.example.mail", "new");
  badgeStore->refresh(pid);
  EXPECT_TRUE(mail.hasBadge());
  // A label that is not a number still counts as a badge, but it gives no count.
  EXPECT_EQ(mail.badgeCount(), std::nullopt);
}

struct BadgeCountCase {
  const char* label;
  std::optional<std::int64_t> count;
};

void PrintTo(const BadgeCountCase& c, std::ostream* os) { *os << '"' << c.label << '"'; }

class BadgeCountTest : public ::testing::TestWithParam<BadgeCountCase> {};

TEST_P(BadgeCountTest, IsTheLabelReadAsADecimalInteger) {
  EXPECT_EQ(AppWindowState::parseBadgeCount(GetParam().label), GetParam().count);
}

// Covers leading zeros, both signs, both int64 limits, one past the maximum, a bare sign, a double
// sign, surrounding spaces, a thousands separator and non-digit text.
INSTANTIATE_TEST_SUITE_P(
    Labels, BadgeCountTest,
    ::testing::Values(BadgeCountCase{"3", 3}, BadgeCountCase{"0", 0}, BadgeCountCase{"007", 7},
                      BadgeCountCase{"-2", -2}, BadgeCountCase{"+7", 7},
                      BadgeCountCase{"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
                      BadgeCountCase{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                      BadgeCountCase{"9223372036854775808", std::nullopt}, BadgeCountCase{"3.5", std::nullopt},
                      BadgeCountCase{"new", std::nullopt}, BadgeCountCase{"", std::nullopt},
                      BadgeCountCase{"+", std::nullopt}, BadgeCountCase{"-", std::nullopt},
                      BadgeCountCase{"+-3", std::nullopt}, BadgeCountCase{" 3", std::nullopt},
                      BadgeCountCase{"3 ", std::nullopt}, BadgeCountCase{"1,000", std::nullopt},
                      BadgeCountCase{"•", std::nullopt}));

}  // namespace
}  // namespace vitrail
