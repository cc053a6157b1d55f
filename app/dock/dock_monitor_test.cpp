/*
 * Exercises DockMonitor on a simulated desktop driven by a virtual clock, so the timings in the
 * reports are exact. The DockMonitorTest fixture installs applications and Dock items and wires
 * every callback to record a line prefixed with the virtual time. Tests call start(), which
 * locates the Dock and installs the monitors on the main thread, and then move the pointer and
 * advance the clock. Parameterized tables cover the hover state machine, the delay setting,
 * presses, the Stage Manager gates and the coordinate flip. Each table case is named after its
 * name field. Further tests cover permission, the event monitors, the Dock's process and the
 * static lookups.
 */
#include "app/dock/dock_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_test_support.h"
#include "platform/testing/forwarding_platform.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
using namespace std::chrono_literals;
using platform::Point;
using platform::Rect;
using platform::Value;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Names each case of a table after its `name`.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

constexpr double kScreenHeight = 900;  // the default display
// The preview panel the tests pretend to show, above the Dock.
constexpr Rect kPanel{{400, 560}, {640, 240}};
// The same panel in bottom-left coordinates: its y is 900 - 560 - 240 = 100. The simulator treats
// it as this application's own window, which only the local monitor sees.
constexpr Rect kPanelBottomLeft{{400, kScreenHeight - 560 - 240}, {640, 240}};
// Between the panel's lower edge (800) and the Dock (from 836).
constexpr Point kGap{700, 820};
// Two distinct points away from the Dock and the panel, so moving from one to the other is a move
// within empty space.
constexpr Point kEmptySpace{200, 400};
constexpr Point kOtherEmptySpace{1300, 300};

// Keeps the group's own order, unlike stageGroupKey, so a report shows the windows as the group
// listed them.
std::string joined(const std::vector<platform::WindowNumber>& numbers) {
  std::string text;
  for (auto n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text;
}

// A desktop with Finder, Pages (installed, not running) and a folder kept in the Dock, and Mail
// and Notes running; the monitor's callbacks write what they report with the virtual time.
class DockMonitorTest : public sim::SimDesktopTest {
 protected:
  DockMonitorTest() {
    sim::AppSpec pages;
    pages.bundleID = "com.example.Pages";
    pages.name = "Pages";
    desktop.install(pages);
    desktop.setDockPersistentItems({
        {sim::DockItemSpec::Kind::application, sim::kBundleFinder, {}, {}},
        {sim::DockItemSpec::Kind::application, pages.bundleID, {}, {}},
        {sim::DockItemSpec::Kind::folder, {}, "Documents", "file:///Users/me/Documents/"},
    });
    mail = launchApp("Mail");
    notes = launchApp("Notes");
    // Pointer movement over the panel then reaches the local monitor, which is what the panel
    // cases depend on.
    desktop.eventsSim().setOwnWindowFrames([] { return std::vector<Rect>{kPanelBottomLeft}; });
    // Runs the queued launch work without advancing the clock, so reports are timed from 0.
    runtime.runUntilIdle();

    monitor->onAppHovered = [this](std::optional<std::string> bundleID, platform::RunningApplicationPtr app) {
      // A report reads, for example, "appHovered com.example.Mail Mail"; a missing name shows as
      // "?".
      report("appHovered " + bundleID.value_or("none") + " " + (app ? app->localizedName().value_or("?") : "null"));
    };
    monitor->onHoverEnded = [this] { report("hoverEnded"); };
    monitor->onStageGroupHovered = [this](StageManagerHoverDetector::Group group) {
      report("stageGroupHovered " + joined(group.windowIDs) + " " + platform::describe(group.frame));
    };
    monitor->onDockIconClicked = [this](std::optional<DockMonitor::DockClickContext> context) {
      clicks.push_back(context);
      report("dockIconClicked");
    };
    monitor->onPermissionError = [this] { report("permissionError"); };
    // Tested with top-left points, the form the monitor passes to the callback.
    monitor->isMouseOverPanel = [](Point point) { return kPanel.contains(point); };
  }

  // On the main thread, as the application starts it.
  void start() {
    // Posted to the main queue so the monitor starts on the main thread, where report() and the
    // timer's assertion expect to run.
    runtime.main().post([this] {
      monitor->locateDock();
      monitor->startEventMonitors();
    });
    runtime.runUntilIdle();
  }

  Point icon(const std::string& bundleID) const {
    const auto frame = desktop.dockItemFrame(bundleID);
    EXPECT_TRUE(frame) << "no Dock item for " << bundleID;
    // A missing item records a failure and yields the origin, so the test goes on and fails on its
    // reports.
    return frame ? Point{frame->midX(), frame->midY()} : Point{};
  }
  // The folder sits right after Pages.
  Point folder() const {
    const Point pages = icon("com.example.Pages");
    // One item pitch to the right of Pages.
    return {pages.x + sim::kDockItemSize + sim::kDockItemSpacing, pages.y};
  }

  void moveTo(Point topLeft) {
    // The point is given top-left together with the screen height; runUntilIdle then delivers the
    // move to the installed monitors.
    desktop.eventsSim().movePointerTopLeft(topLeft, kScreenHeight);
    runtime.runUntilIdle();
  }
  void press(sim::MouseButton button, std::uint64_t modifiers = 0) {
    desktop.eventsSim().mouseDown(button, modifiers);
    runtime.runUntilIdle();
  }

  void report(const std::string& what) {
    EXPECT_TRUE(runtime.main().isCurrent()) << what;
    // Prefixes the virtual time in seconds, such as "0.4".
    reports.push_back(platform::formatNumber(runtime::toSeconds(runtime.now())) + " " + what);
  }

  platform::ScopedPlatform platformScope{desktop};
  std::vector<std::string> lines;
  ScopedDiagnosticSink sink{[this](const std::string& line) { lines.push_back(line); }};
  std::vector<std::string> reports;
  std::vector<std::optional<DockMonitor::DockClickContext>> clicks;
  // Made with make_shared, since weakSelf throws for a monitor not owned by a shared_ptr.
  std::shared_ptr<DockMonitor> monitor = std::make_shared<DockMonitor>();
  platform::Pid mail = 0;
  platform::Pid notes = 0;
};

// --- The hover state machine ---

enum class Place { mail, mailCorner, notes, gap, panel, emptySpace, otherEmptySpace, folder, notRunning };

struct Step {
  Place place;
  runtime::Duration stay;  // how long the pointer rests there
};

struct HoverCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> reports;
  bool timerPendingAtEnd = false;
};

std::ostream& operator<<(std::ostream& out, const HoverCase& c) { return out << c.name; }

class DockMonitorHoverTest : public DockMonitorTest, public ::testing::WithParamInterface<HoverCase> {
 protected:
  Point pointOf(Place place) const {
    switch (place) {
      case Place::mail: return icon("com.example.Mail");
      case Place::mailCorner: {
        const Rect frame = *desktop.dockItemFrame("com.example.Mail");
        return {frame.minX(), frame.maxY() - 1};
      }
      case Place::notes: return icon("com.example.Notes");
      case Place::gap: return kGap;
      case Place::panel: return {kPanel.midX(), kPanel.midY()};
      case Place::emptySpace: return kEmptySpace;
      case Place::otherEmptySpace: return kOtherEmptySpace;
      case Place::folder: return folder();
      case Place::notRunning: return icon("com.example.Pages");
    }
    return {};
  }
};

TEST_P(DockMonitorHoverTest, ReportsWhatThePointerDid) {
  start();
  // Times add up across steps. In ItemsWithoutARunningApplicationCountAsEmptySpace, the folder and
  // Pages pass 2 s as empty space with nothing hovered, so no end is reported. Mail, entered at
  // 2.0, fires at 2.4, and the final move to the folder arms the 0.2 s end, which is left pending.
  for (const Step& step : GetParam().steps) {
    moveTo(pointOf(step.place));
    runtime.advanceBy(step.stay);
  }
  EXPECT_THAT(reports, ::testing::ElementsAreArray(GetParam().reports));
  EXPECT_EQ(monitor->hasPendingHoverTimer(), GetParam().timerPendingAtEnd);
  // No diagnostic line is written by plain hovering.
  EXPECT_THAT(lines, IsEmpty());
}

// In ANewIconBeforeTheDelayReportsOnlyTheNewOne, Notes is entered at 0.3 and its 0.4 s timer
// replaces Mail's, firing at 0.7. In LingeringInTheGapEndsTheHover, the gap at 0.5 arms the 0.2 s
// grace, which fires at 0.7, before the panel is reached at 0.75. In
// LeavingThePanelForEmptySpaceEndsTheHover, the panel flag makes empty space at 1.0 arm the end,
// which fires at 1.2.
INSTANTIATE_TEST_SUITE_P(
    Pointer, DockMonitorHoverTest,
    ::testing::Values(
        HoverCase{"RestingOnAnIconReportsItOnceAfterTheDelay", {{Place::mail, 2s}}, {"0.4 appHovered com.example.Mail Mail"}},
        HoverCase{"MovingAboutWithinOneIconKeepsTheFirstTimer",
                  {{Place::mail, 150ms}, {Place::mailCorner, 150ms}, {Place::mail, 150ms}, {Place::mailCorner, 1s}},
                  {"0.4 appHovered com.example.Mail Mail"}},
        HoverCase{"ANewIconBeforeTheDelayReportsOnlyTheNewOne",
                  {{Place::mail, 300ms}, {Place::notes, 1s}},
                  {"0.7 appHovered com.example.Notes Notes"}},
        HoverCase{"ANewIconAfterTheDelayReportsBoth",
                  {{Place::mail, 500ms}, {Place::notes, 1s}},
                  {"0.4 appHovered com.example.Mail Mail", "0.9 appHovered com.example.Notes Notes"}},
        HoverCase{"CrossingToThePanelWithinTheGraceKeepsTheHover",
                  {{Place::mail, 500ms}, {Place::gap, 150ms}, {Place::panel, 2s}},
                  {"0.4 appHovered com.example.Mail Mail"}},
        HoverCase{"LingeringInTheGapEndsTheHover",
                  {{Place::mail, 500ms}, {Place::gap, 250ms}, {Place::panel, 1s}},
                  {"0.4 appHovered com.example.Mail Mail", "0.7 hoverEnded"}},
        HoverCase{"FromThePanelBackToTheShownIconNothingFires",
                  {{Place::mail, 500ms}, {Place::panel, 500ms}, {Place::mail, 2s}},
                  {"0.4 appHovered com.example.Mail Mail"}},
        HoverCase{"LeavingThePanelForEmptySpaceEndsTheHover",
                  {{Place::mail, 500ms}, {Place::panel, 500ms}, {Place::emptySpace, 1s}},
                  {"0.4 appHovered com.example.Mail Mail", "1.2 hoverEnded"}},
        HoverCase{"ReachingThePanelCancelsAPendingHover",
                  {{Place::mail, 100ms}, {Place::panel, 1s}},
                  {}},
        HoverCase{"LeavingAnIconBeforeTheDelayEndsTheHoverThatNeverShowed",
                  {{Place::mail, 100ms}, {Place::emptySpace, 1s}},
                  {"0.3 hoverEnded"}},
        HoverCase{"RestingInEmptySpaceAfterTheEndArmsNothing",
                  {{Place::mail, 500ms}, {Place::emptySpace, 300ms}, {Place::otherEmptySpace, 1s}, {Place::emptySpace, 0s}},
                  {"0.4 appHovered com.example.Mail Mail", "0.7 hoverEnded"}},
        HoverCase{"ReturningToTheIconAfterTheEndReportsItAgain",
                  {{Place::mail, 500ms}, {Place::emptySpace, 300ms}, {Place::mail, 1s}},
                  {"0.4 appHovered com.example.Mail Mail", "0.7 hoverEnded", "1.2 appHovered com.example.Mail Mail"}},
        HoverCase{"ItemsWithoutARunningApplicationCountAsEmptySpace",
                  {{Place::folder, 1s}, {Place::notRunning, 1s}, {Place::mail, 500ms}, {Place::folder, 0s}},
                  {"2.4 appHovered com.example.Mail Mail"},
                  true},
        HoverCase{"EmptySpaceFromTheStartArmsNothing", {{Place::emptySpace, 0s}}, {}}),
    CaseName());

TEST_F(DockMonitorTest, HoverStateFollowsTheIconAndThePanel) {
  start();
  moveTo(icon("com.example.Mail"));
  EXPECT_EQ(monitor->lastHoveredBundleID(), "com.example.Mail");
  EXPECT_TRUE(monitor->hasPendingHoverTimer());
  EXPECT_FALSE(monitor->isHoveringPanel());

  moveTo({kPanel.midX(), kPanel.midY()});
  // The panel cancels the timer but keeps the hovered icon.
  EXPECT_EQ(monitor->lastHoveredBundleID(), "com.example.Mail") << "the panel keeps the hovered icon";
  EXPECT_FALSE(monitor->hasPendingHoverTimer());
  EXPECT_TRUE(monitor->isHoveringPanel());

  monitor->resetHoverState();
  EXPECT_EQ(monitor->lastHoveredBundleID(), std::nullopt);
  EXPECT_TRUE(monitor->isHoveringPanel()) << "resetting leaves the panel flag alone";

  // The reset cleared lastHoveredBundleID, so the same icon arms again; no time has passed since
  // start, so the report lands at 0.4.
  moveTo(icon("com.example.Mail"));
  runtime.advanceBy(1s);
  EXPECT_THAT(reports, ElementsAre("0.4 appHovered com.example.Mail Mail")) << "after a reset the same icon counts anew";
}

struct DelayCase {
  const char* name;
  std::optional<Value> stored;
  const char* firesAt;
};

std::ostream& operator<<(std::ostream& out, const DelayCase& c) { return out << c.name; }

class DockMonitorDelayTest : public DockMonitorTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DockMonitorDelayTest, HoverDelayComesFromTheUserDefaults) {
  // An absent case leaves the setting unset, which is distinct from storing zero.
  if (GetParam().stored) desktop.userDefaults().set(DockMonitor::kHoverDelayKey, *GetParam().stored);
  start();
  moveTo(icon("com.example.Notes"));
  runtime.advanceBy(5s);
  EXPECT_THAT(reports, ElementsAre(std::string(GetParam().firesAt) + " appHovered com.example.Notes Notes"));
}

// Text is not read as a number, so "1.5" gives the default 0.4, while the integer 2 fires at "2".
INSTANTIATE_TEST_SUITE_P(
    Settings, DockMonitorDelayTest,
    ::testing::Values(DelayCase{"Absent", std::nullopt, "0.4"}, DelayCase{"Zero", Value(0.0), "0.4"},
                      DelayCase{"Negative", Value(-1.5), "0.4"}, DelayCase{"Shorter", Value(0.25), "0.25"},
                      DelayCase{"WholeSeconds", Value(2), "2"},
                      DelayCase{"NotANumber", Value(std::numeric_limits<double>::quiet_NaN()), "0.4"},
                      DelayCase{"Text", Value("1.5"), "0.4"}),
    CaseName());

TEST_F(DockMonitorTest, AHugeDelayArmsATimerThatDoesNotFireSoon) {
  desktop.userDefaults().set(DockMonitor::kHoverDelayKey, Value(1e300));
  start();
  moveTo(icon("com.example.Notes"));
  // The stored 1e300 is clamped to a day, so an hour later the timer is still pending.
  runtime.advanceBy(std::chrono::hours(1));
  EXPECT_THAT(reports, IsEmpty());
  EXPECT_TRUE(monitor->hasPendingHoverTimer());
}

// --- Clicks ---

struct ClickCase {
  const char* name;
  sim::MouseButton button;
  std::uint64_t modifiers;
  const char* bundleID;
  void (*prepare)(sim::SimDesktop& desktop);
  std::string line;
  bool wasActive;
  bool wasHidden;
};

std::ostream& operator<<(std::ostream& out, const ClickCase& c) { return out << c.name; }

class DockMonitorClickTest : public DockMonitorTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(DockMonitorClickTest, APressOnARunningApplicationsIconReportsItAsItWasBeforeTheDock) {
  const ClickCase& c = GetParam();
  // Each case can change the desktop first, such as hiding Notes; the pending work runs before the
  // monitor starts.
  c.prepare(desktop);
  runtime.runUntilIdle();
  start();
  moveTo(icon(c.bundleID));
  // Captured before the press, so the reported application can be compared by process identifier.
  const auto app = platform::current().workspace().runningApplication(*desktop.pidForBundle(c.bundleID));

  press(c.button, c.modifiers);
  desktop.eventsSim().mouseUp(c.button);
  runtime.runUntilIdle();

  // Exactly one diagnostic line is expected, the press's own.
  EXPECT_THAT(lines, ElementsAre(c.line));
  ASSERT_EQ(clicks.size(), 1u);
  ASSERT_TRUE(clicks[0]);
  EXPECT_EQ(clicks[0]->app->processIdentifier(), app->processIdentifier());
  EXPECT_EQ(clicks[0]->wasActive, c.wasActive);
  EXPECT_EQ(clicks[0]->wasHidden, c.wasHidden);
  EXPECT_EQ(clicks[0]->modifiers, c.modifiers);
  EXPECT_EQ(monitor->lastHoveredBundleID(), std::nullopt);
  EXPECT_FALSE(monitor->hasPendingHoverTimer());
  runtime.advanceBy(2s);
  // The clock has not moved, so the press is reported at 0; the hover armed by the move never
  // fires.
  EXPECT_THAT(reports, ElementsAre("0 dockIconClicked")) << "the press cancels the pending hover";
}

namespace mods = platform::modifier;

// The expected lines show the modifier symbols in one fixed order, ⌥⌘⇧⌃, whatever flags are set. A
// right press on Finder, the active application, gives wasActive=true.
INSTANTIATE_TEST_SUITE_P(
    Press, DockMonitorClickTest,
    ::testing::Values(
        ClickCase{"LeftOnAnInactiveApplication", sim::MouseButton::left, 0, "com.example.Mail",
                  [](sim::SimDesktop&) {},
                  "[DockClick] mouseDown app=Mail bundleID=com.example.Mail wasActive=false wasHidden=false mods=[]",
                  false, false},
        ClickCase{"RightOnTheActiveApplication", sim::MouseButton::right, 0, sim::kBundleFinder,
                  [](sim::SimDesktop&) {},
                  "[DockClick] mouseDown app=Finder bundleID=com.apple.finder wasActive=true wasHidden=false mods=[]",
                  true, false},
        ClickCase{"OptionOnAHiddenApplication", sim::MouseButton::left, mods::kOption, "com.example.Notes",
                  [](sim::SimDesktop& d) { d.hide(*d.pidForBundle("com.example.Notes")); },
                  "[DockClick] mouseDown app=Notes bundleID=com.example.Notes wasActive=false wasHidden=true mods=[⌥]",
                  false, true},
        ClickCase{"EveryModifierInTheirFixedOrder", sim::MouseButton::left,
                  mods::kControl | mods::kShift | mods::kCommand | mods::kOption, "com.example.Mail",
                  [](sim::SimDesktop&) {},
                  "[DockClick] mouseDown app=Mail bundleID=com.example.Mail wasActive=false wasHidden=false mods=[⌥⌘⇧⌃]",
                  false, false},
        ClickCase{"CommandShift", sim::MouseButton::right, mods::kShift | mods::kCommand, "com.example.Mail",
                  [](sim::SimDesktop&) {},
                  "[DockClick] mouseDown app=Mail bundleID=com.example.Mail wasActive=false wasHidden=false mods=[⌘⇧]",
                  false, false}),
    CaseName());

TEST_F(DockMonitorTest, ALeftClickIsReportedBeforeTheDockActivatesTheApplication) {
  start();
  moveTo(icon("com.example.Mail"));
  // A full click, so the simulated Dock acts on it after the monitor has seen the press.
  desktop.eventsSim().click(sim::MouseButton::left);
  runtime.runUntilIdle();

  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_FALSE(clicks[0]->wasActive);
  // The context still shows Mail inactive, because it was read at mouse-down.
  EXPECT_EQ(desktop.frontmostPid(), mail) << "the Dock still acted on the click";
}

TEST_F(DockMonitorTest, PressesOffRunningApplicationsChangeNothing) {
  start();
  moveTo(icon("com.example.Mail"));
  runtime.advanceBy(500ms);
  // The folder, a kept but not running application and empty space; none of them is a running
  // application's icon.
  const std::vector<Point> elsewhere{folder(), icon("com.example.Pages"), kEmptySpace};
  for (const Point& point : elsewhere) {
    moveTo(point);
    // The state left by the move is recorded so the presses can be shown not to change it.
    const auto hovered = monitor->lastHoveredBundleID();
    const bool pending = monitor->hasPendingHoverTimer();
    // The right button first: the left click makes the Dock launch Pages.
    press(sim::MouseButton::right);
    desktop.eventsSim().mouseUp(sim::MouseButton::right);
    press(sim::MouseButton::left);
    desktop.eventsSim().mouseUp(sim::MouseButton::left);
    EXPECT_EQ(monitor->lastHoveredBundleID(), hovered);
    EXPECT_EQ(monitor->hasPendingHoverTimer(), pending);
  }
  runtime.advanceBy(1s);

  EXPECT_THAT(clicks, IsEmpty());
  EXPECT_THAT(lines, IsEmpty());
  // Mail fires at 0.4. The folder at 0.5 arms the end, which the presses do not cancel, so it
  // fires at 0.7. The later moves find nothing hovered and arm nothing.
  EXPECT_THAT(reports, ElementsAre("0.4 appHovered com.example.Mail Mail", "0.7 hoverEnded"))
      << "the pending end was left to fire";
}

// --- Stage Manager ---

struct StageGateCase {
  const char* name;
  std::optional<Value> showPreviews;
  bool stageManagerOn;
  bool reported;
};

std::ostream& operator<<(std::ostream& out, const StageGateCase& c) { return out << c.name; }

class DockMonitorStageGateTest : public DockMonitorTest, public ::testing::WithParamInterface<StageGateCase> {};

TEST_P(DockMonitorStageGateTest, GroupsCountOnlyWithTheSettingAndStageManagerOn) {
  const StageGateCase& c = GetParam();
  if (c.showPreviews) desktop.userDefaults().set(DockMonitor::kShowStageManagerPreviewsKey, *c.showPreviews);
  desktop.setStageManagerEnabled(c.stageManagerOn);
  // One group holding windows 7 and 3, in that order.
  desktop.setStageManagerGroups({{{7, 3}}});
  start();
  // Cleared after start, so only calls made while hovering are counted.
  desktop.resetAXCallStats();

  const Rect button = sim::SimDesktop::stageButtonFrame(0);
  moveTo({button.midX(), button.midY()});
  runtime.advanceBy(1s);

  const auto stats = desktop.axCallStats().byOperation;
  const auto calls = [&stats](const char* operation) {
    const auto found = stats.find(operation);
    return found == stats.end() ? 0u : found->second;
  };
  if (c.reported) {
    EXPECT_THAT(reports, ElementsAre("0.4 stageGroupHovered 7,3 " + platform::describe(button)));
    // The report keeps the group's order "7,3", while the key is sorted to "3,7".
    EXPECT_EQ(monitor->lastStageGroupKey(), "3,7");
    EXPECT_EQ(calls("copyElementAtPosition"), 1u);
  } else {
    EXPECT_THAT(reports, IsEmpty());
    EXPECT_FALSE(monitor->hasPendingHoverTimer());
    EXPECT_EQ(calls("copyElementAtPosition"), 0u) << "no accessibility query about Stage Manager";
    EXPECT_EQ(calls("createSystemWide"), 0u);
  }
}

// SettingOne shows that the number 1 reads as true, while the text "true" does not.
INSTANTIATE_TEST_SUITE_P(
    Gates, DockMonitorStageGateTest,
    ::testing::Values(StageGateCase{"SettingAbsent", std::nullopt, true, false},
                      StageGateCase{"SettingOff", Value(false), true, false},
                      StageGateCase{"SettingNotABoolean", Value("true"), true, false},
                      StageGateCase{"SettingOne", Value(1), true, true},
                      StageGateCase{"StageManagerOff", Value(true), false, false},
                      StageGateCase{"BothOn", Value(true), true, true}),
    CaseName());

class DockMonitorStageTest : public DockMonitorTest {
 protected:
  DockMonitorStageTest() {
    desktop.userDefaults().set(DockMonitor::kShowStageManagerPreviewsKey, Value(true));
    desktop.setStageManagerEnabled(true);
  }
  Point button(std::size_t index) const {
    const Rect frame = sim::SimDesktop::stageButtonFrame(index);
    return {frame.midX(), frame.midY()};
  }
};

TEST_F(DockMonitorStageTest, GroupsWithTheSameWindowsInAnotherOrderShareOneHover) {
  // The first two groups hold the same windows in different orders; the third differs.
  desktop.setStageManagerGroups({{{5, 9, 2}}, {{9, 2, 5}}, {{2, 5}}});
  start();
  moveTo(button(0));
  runtime.advanceBy(200ms);
  moveTo(button(1));
  runtime.advanceBy(1s);
  moveTo(button(2));
  runtime.advanceBy(1s);

  const std::string first = platform::describe(sim::SimDesktop::stageButtonFrame(0));
  const std::string third = platform::describe(sim::SimDesktop::stageButtonFrame(2));
  // Button 0 at 0 arms a timer that fires at 0.4. Button 1 at 0.2 has the same key and keeps that
  // timer. Button 2 at 1.2 arms a new one that fires at 1.6.
  EXPECT_THAT(reports, ElementsAre("0.4 stageGroupHovered 5,9,2 " + first, "1.6 stageGroupHovered 2,5 " + third));
}

TEST_F(DockMonitorStageTest, GroupsAndIconsReplaceEachOthersHover) {
  desktop.setStageManagerGroups({{{4}}});
  start();
  moveTo(icon("com.example.Mail"));
  runtime.advanceBy(200ms);
  moveTo(button(0));
  EXPECT_EQ(monitor->lastHoveredBundleID(), std::nullopt);
  runtime.advanceBy(500ms);
  moveTo(icon("com.example.Mail"));
  EXPECT_EQ(monitor->lastStageGroupKey(), std::nullopt);
  runtime.advanceBy(500ms);
  moveTo(kEmptySpace);
  runtime.advanceBy(500ms);

  const std::string group = platform::describe(sim::SimDesktop::stageButtonFrame(0));
  // Mail at 0 is replaced by the group at 0.2, which fires at 0.6. Mail at 0.7 fires at 1.1. Empty
  // space at 1.2 ends the hover at 1.4.
  EXPECT_THAT(reports, ElementsAre("0.6 stageGroupHovered 4 " + group, "1.1 appHovered com.example.Mail Mail",
                                   "1.4 hoverEnded"));
}

TEST(DockMonitorStageGroupKey, SortsTheWindowNumbersAscending) {
  const auto key = [](std::vector<platform::WindowNumber> ids) {
    return DockMonitor::stageGroupKey({Rect{}, std::move(ids)});
  };
  EXPECT_EQ(key({30, 4, 200}), "4,30,200") << "numerically, not as text";
  // The largest 32-bit value is written out in full and sorts after 0.
  EXPECT_EQ(key({4294967295u, 0}), "0,4294967295");
  EXPECT_EQ(key({}), "");
}

// --- Permission, monitors and the Dock process ---

TEST_F(DockMonitorTest, WithoutAccessibilityNothingIsInstalled) {
  desktop.setAccessibilityTrusted(false);
  start();
  EXPECT_THAT(lines, ElementsAre("[DockMonitor] Accessibility permission is missing, AX-based Dock hover tracking is "
                                 "unavailable."));
  EXPECT_THAT(reports, ElementsAre("0 permissionError"));
  // Neither monitor is installed, not even the local one.
  EXPECT_EQ(desktop.eventsSim().installedMonitorCount(), 0u);
  EXPECT_FALSE(monitor->hasGlobalMonitor());
  EXPECT_FALSE(monitor->hasLocalMonitor());
}

TEST_F(DockMonitorTest, ARefusedGlobalMonitorIsReportedAndThePanelIsStillTracked) {
  desktop.eventsSim().setGlobalMonitorsRefused(true);
  start();
  EXPECT_THAT(lines,
              ElementsAre("[DockMonitor] Failed to register global NSEvent monitor, check Accessibility permission."));
  EXPECT_THAT(reports, ElementsAre("0 permissionError"));
  EXPECT_FALSE(monitor->hasGlobalMonitor());
  EXPECT_TRUE(monitor->hasLocalMonitor());

  // Only the local monitor sees this move, and it still sets the panel flag.
  moveTo({kPanel.midX(), kPanel.midY()});
  EXPECT_TRUE(monitor->isHoveringPanel());
}

TEST_F(DockMonitorTest, StoppingRemovesBothMonitorsAndLeavesThePendingTimer) {
  start();
  EXPECT_EQ(desktop.eventsSim().installedMonitorCount(), 2u);
  moveTo(icon("com.example.Mail"));

  monitor->stopEventMonitors();
  EXPECT_EQ(desktop.eventsSim().installedMonitorCount(), 0u);
  // Not seen after stopping; only the timer armed before the stop fires.
  moveTo(icon("com.example.Notes"));
  runtime.advanceBy(1s);
  EXPECT_THAT(reports, ElementsAre("0.4 appHovered com.example.Mail Mail"));

  monitor->stopEventMonitors();
  monitor->locateDock();
  monitor->startEventMonitors();
  // The second start first removes the monitors the first one installed.
  monitor->startEventMonitors();
  EXPECT_EQ(desktop.eventsSim().installedMonitorCount(), 2u) << "starting again replaces the monitors";
  moveTo(icon("com.example.Notes"));
  runtime.advanceBy(1s);
  // Notes is entered at 1.0, so it fires at 1.4.
  EXPECT_THAT(reports, ElementsAre("0.4 appHovered com.example.Mail Mail", "1.4 appHovered com.example.Notes Notes"));
}

TEST_F(DockMonitorTest, NothingHappensOnceTheMonitorIsGone) {
  start();
  moveTo(icon("com.example.Mail"));
  // Dropping the only shared_ptr destroys the monitor; the weak pointers in the monitors and the
  // timer then find nothing.
  monitor.reset();
  moveTo(icon("com.example.Notes"));
  desktop.eventsSim().click(sim::MouseButton::left);
  moveTo(kEmptySpace);
  runtime.advanceBy(1s);
  EXPECT_THAT(reports, IsEmpty());
  EXPECT_THAT(lines, IsEmpty());
}

TEST_F(DockMonitorTest, LocatingTheDockFindsItsProcess) {
  monitor->locateDock();
  EXPECT_EQ(monitor->dockPID(), sim::kDockPid);
  EXPECT_EQ(monitor->dockAXElement(), desktop.accessibility().createApplication(sim::kDockPid));
  EXPECT_THAT(lines, IsEmpty());
}

TEST_F(DockMonitorTest, ADockThatQuitIsNotFollowedAndIsReportedWhenLocatedAgain) {
  start();
  const Point mailIcon = icon("com.example.Mail");
  desktop.terminate(sim::kDockPid);
  // The kept Dock element gives no icon under the pointer, so no hover is armed.
  moveTo(mailIcon);
  runtime.advanceBy(1s);
  EXPECT_THAT(reports, IsEmpty());

  monitor->locateDock();
  EXPECT_THAT(lines, ElementsAre("[DockMonitor] Dock process was not found."));
  // The failed search leaves the earlier process and element in place.
  EXPECT_EQ(monitor->dockPID(), sim::kDockPid) << "the last Dock found is kept";

  moveTo({kPanel.midX(), kPanel.midY()});
  EXPECT_TRUE(monitor->isHoveringPanel()) << "the panel rule still applies";
}

TEST(DockMonitorWithoutDock, ReportsTheMissingDockAndFindsNoIcons) {
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope(runtime);
  sim::SimDesktopOptions options;
  options.withDock = false;
  sim::SimDesktop desktop(options);
  platform::ScopedPlatform platformScope(desktop);
  std::vector<std::string> lines;
  ScopedDiagnosticSink sink([&lines](const std::string& line) { lines.push_back(line); });
  // The fixture is not used here, because the desktop must be built without a Dock.
  auto monitor = std::make_shared<DockMonitor>();
  int reports = 0;
  monitor->onAppHovered = [&reports](auto, auto) { ++reports; };
  monitor->onDockIconClicked = [&reports](auto) { ++reports; };

  monitor->locateDock();
  monitor->startEventMonitors();
  desktop.eventsSim().movePointerTopLeft({720, 870}, kScreenHeight);
  desktop.eventsSim().click(sim::MouseButton::left);
  runtime.advanceBy(1s);

  EXPECT_THAT(lines, ElementsAre("[DockMonitor] Dock process was not found."));
  EXPECT_EQ(monitor->dockPID(), std::nullopt);
  // With no Dock element, neither the move nor the press finds an icon.
  EXPECT_EQ(reports, 0);
}

// --- Stateless lookups ---

TEST_F(DockMonitorTest, DockItemForBundleIDFindsTheItemOfARunningOrKeptApplication) {
  monitor->locateDock();
  for (const char* bundleID : {"com.example.Mail", "com.example.Pages", sim::kBundleFinder}) {
    const auto item = DockMonitor::dockItemForBundleID(bundleID, monitor->dockAXElement());
    ASSERT_TRUE(item) << bundleID;
    EXPECT_EQ(DockMonitor::frameOfElement(*item), desktop.dockItemFrame(bundleID)) << bundleID;
    EXPECT_THAT(DockMonitor::dockItemFramesForBundleID(bundleID, monitor->dockAXElement()),
                ElementsAre(desktop.dockItemFrame(bundleID)))
        << bundleID;
  }
  // An unknown bundle gives an empty list and no item; an empty bundle ID or a null element give
  // no item either.
  EXPECT_THAT(DockMonitor::dockItemFramesForBundleID("com.example.Absent", monitor->dockAXElement()), IsEmpty());
  EXPECT_EQ(DockMonitor::dockItemForBundleID("com.example.Absent", monitor->dockAXElement()), std::nullopt);
  EXPECT_EQ(DockMonitor::dockItemForBundleID("", monitor->dockAXElement()), std::nullopt)
      << "items without a bundle never match";
  EXPECT_EQ(DockMonitor::dockItemForBundleID("com.example.Mail", platform::Element()), std::nullopt);
}

TEST_F(DockMonitorTest, FrameOfElementNeedsBothPositionAndSize) {
  // The system-wide and application elements lack a position and a size, so both give nullopt.
  EXPECT_EQ(DockMonitor::frameOfElement(ax.createSystemWide()), std::nullopt);
  EXPECT_EQ(DockMonitor::frameOfElement(ax.createApplication(mail)), std::nullopt);
  const platform::WindowNumber window = openWindow(mail, "Inbox", {{10, 40}, {300, 200}});
  EXPECT_EQ(DockMonitor::frameOfElement(windowElement(mail, window)), (Rect{{10, 40}, {300, 200}}));
}

// --- Coordinates ---

class StubScreens final : public platform::Screens {
 public:
  std::vector<platform::Screen> all;
  std::optional<platform::Screen> main;
  std::vector<platform::Screen> screens() override { return all; }
  std::optional<platform::Screen> mainScreen() override { return main; }
};

// Forwards everything to the simulated desktop except the screens, which the stub supplies.
class ScreensPlatform final : public platform::testing::ForwardingPlatform {
 public:
  ScreensPlatform(platform::Platform& base, StubScreens& screens) : ForwardingPlatform(base), screens_(screens) {}
  platform::Screens& screens() override { return screens_; }

 private:
  StubScreens& screens_;
};

platform::Screen screenAt(Rect frame) {
  platform::Screen screen;
  screen.frame = frame;
  return screen;
}

struct CoordinateCase {
  const char* name;
  std::vector<platform::Screen> screens;
  std::optional<platform::Screen> mainScreen;
  Point expected;  // for the bottom-left point (100, 200)
};

std::ostream& operator<<(std::ostream& out, const CoordinateCase& c) { return out << c.name; }

class DockMonitorCoordinatesTest : public sim::SimDesktopTest, public ::testing::WithParamInterface<CoordinateCase> {};

TEST_P(DockMonitorCoordinatesTest, FlipsOnThePrimaryScreensHeight) {
  StubScreens screens;
  screens.all = GetParam().screens;
  screens.main = GetParam().mainScreen;
  ScreensPlatform stubbed(desktop, screens);
  platform::ScopedPlatform scope(stubbed);
  EXPECT_EQ(DockMonitor::toAccessibilityCoordinates({100, 200}), GetParam().expected);
}

const platform::Screen kLeftScreen = screenAt({{-1920, -180}, {1920, 1080}});
const platform::Screen kPrimaryScreen = screenAt({{0, 0}, {1440, 900}});

// The primary screen is 900 tall, so y = 900 - 200 = 700 wherever it sits in the list. With no
// screen at the origin, the main screen's height of 1080 gives 880. With no screens at all, y is
// simply negated.
INSTANTIATE_TEST_SUITE_P(
    Screens, DockMonitorCoordinatesTest,
    ::testing::Values(CoordinateCase{"PrimaryFirst", {kPrimaryScreen, kLeftScreen}, kLeftScreen, {100, 700}},
                      CoordinateCase{"PrimaryNotFirst", {kLeftScreen, kPrimaryScreen}, kLeftScreen, {100, 700}},
                      CoordinateCase{"NoneAtTheOriginTakesTheMainScreen", {kLeftScreen}, kLeftScreen, {100, 880}},
                      CoordinateCase{"NoScreensNegatesY", {}, std::nullopt, {100, -200}}),
    CaseName());

TEST_F(DockMonitorTest, TheSimulatedPrimaryScreenFlipsBackToThePointersTopLeftPosition) {
  desktop.eventsSim().movePointerTopLeft({321, 123}, kScreenHeight);
  // Storing the point bottom-left and flipping it back returns the same top-left point.
  EXPECT_EQ(DockMonitor::toAccessibilityCoordinates(desktop.events().mouseLocation()), (Point{321, 123}));
}

}  // namespace
}  // namespace lumora::app
