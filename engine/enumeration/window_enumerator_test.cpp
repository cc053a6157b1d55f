/*
 * Drives WindowEnumerator against a simulated desktop. Each test launches the Mail app and opens
 * windows with chosen subroles, frames, levels, Spaces and flags. It then checks which windows the
 * enumerator finds and which window number it resolves for an accessibility element. It also
 * checks which elements and window-list rows pass the discovery rules, which windows are accepted
 * and what gets logged, when an element counts as valid, and how titles are fuzzily compared.
 * Private platform calls are switched off per test to force fallback paths, and hung processes
 * exercise timeouts.
 */
#include "engine/enumeration/window_enumerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/logging/testing/log_capture.h"
#include "engine/model/testing/workspace_doubles.h"

namespace vitrail {
namespace {

using lumora::platform::Point;
using lumora::platform::Rect;
using lumora::platform::Size;
using lumora::platform::WindowNumber;
using lumora::platform::sim::PrivateCall;
using lumora::platform::sim::WindowSpec;
using lumora::runtime::seconds;

using testing::appSpec;
using testing::windowSpec;

// A window-list row for matching by title and frame.
CGWindowDescriptor row(WindowID id, std::optional<std::string> title, Rect bounds) {
  return {.windowID = id, .title = std::move(title), .bounds = bounds};
}

// A window-list row for the rules, which read the owner, the on-screen flag, size and alpha.
CGWindowDescriptor listRow(WindowID id, Pid owner, bool onScreen) {
  // Bounds of 800 × 600 clear the size rule, and no title keeps title matching out of play, so
  // callers vary only the owner and the on-screen flag.
  return {
      .windowID = id, .title = std::nullopt, .bounds = {{0, 0}, {800, 600}}, .ownerPID = owner, .isOnScreen = onScreen};
}

class WindowEnumeratorTest : public testing::SimDesktopTest {
 protected:
  // An element without a readable window ID collapses to 0. As a set, this loses duplicates and
  // order, so tests that care about duplicates check the vector's size separately.
  std::set<WindowID> windowIDsOf(const std::vector<AXElement>& elements) const {
    std::set<WindowID> ids;
    for (const AXElement& element : elements) ids.insert(element.windowID().value_or(0));
    return ids;
  }

  // Dereferences the workspace lookup for pid, which the fixture launches when it is constructed.
  lumora::platform::RunningApplication& app() { return *desktop.workspace().runningApplication(pid); }

  WindowEnumerator enumerator;
  // Initialized after the base fixture, so desktop already exists; every test starts with this one
  // running app named Mail.
  Pid pid = desktop.launch(appSpec("com.example.mail", "Mail"));
};

// --- enumerateWindows ---

TEST_F(WindowEnumeratorTest, FindsListedAndUnlistedWindowsEachOnce) {
  const WindowNumber listed = desktop.openWindow(pid, windowSpec("Inbox"));
  const WindowNumber dialog =
      desktop.openWindow(pid, windowSpec("Send", [&](WindowSpec& w) { w.subrole = "AXDialog"; }));
  const WindowNumber unlisted =
      desktop.openWindow(pid, windowSpec("Draft", [&](WindowSpec& w) { w.listedInWindows = false; }));

  // Inbox and Send are listed among the app's windows, while Draft is reachable only by the scan,
  // so the result shows both sources merged and deduplicated.
  const std::vector<AXElement> windows = enumerator.enumerateWindows(pid);

  EXPECT_EQ(windows.size(), 3u) << "a window found both ways appears once";
  EXPECT_EQ(windowIDsOf(windows), (std::set<WindowID>{listed, dialog, unlisted}));
  // Comparing vectors also checks the order against the fixture's allWindows(pid).
  EXPECT_EQ(allWindows(pid), windows);
}

TEST_F(WindowEnumeratorTest, ScanKeepsOnlyStandardWindowsAndDialogsWhileTheListKeepsAll) {
  const WindowNumber listedPanel =
      desktop.openWindow(pid, windowSpec("Panel", [&](WindowSpec& w) { w.subrole = "AXFloatingWindow"; }));
  desktop.openWindow(pid, windowSpec("Hidden panel", [&](WindowSpec& w) {
                       w.subrole = "AXFloatingWindow";
                       w.listedInWindows = false;
                     }));
  desktop.openWindow(pid, windowSpec("No subrole", [&](WindowSpec& w) {
                       w.subrole = std::nullopt;
                       w.listedInWindows = false;
                     }));

  // The listed floating panel survives because the list is taken as is. The unlisted floating
  // panel and the unlisted window without a subrole are both dropped by the scan, even though
  // meetsDiscoveryCriteria accepts a missing subrole.
  EXPECT_EQ(windowIDsOf(enumerator.enumerateWindows(pid)), std::set<WindowID>{listedPanel});
}

TEST_F(WindowEnumeratorTest, WithoutRemoteTokensOnlyListedWindowsAreFound) {
  const WindowNumber listed = desktop.openWindow(pid, windowSpec("Inbox"));
  desktop.openWindow(pid, windowSpec("Draft", [&](WindowSpec& w) { w.listedInWindows = false; }));
  // With remote-token element creation missing, the scan cannot reach Draft, leaving only the
  // listed window.
  desktop.setPrivateCallMissing(PrivateCall::axCreateWithRemoteToken, true);

  EXPECT_EQ(windowIDsOf(enumerator.enumerateWindows(pid)), std::set<WindowID>{listed});
}

// Every one of the scan's reads waits out the timeout: the cost the engine keeps off the main
// thread.
TEST_F(WindowEnumeratorTest, HungProcessYieldsNothingAfterEveryReadTimedOut) {
  desktop.openWindow(pid, windowSpec("Inbox"));
  // A 2-second system-wide timeout makes each blocked read show up in the simulated clock.
  ASSERT_TRUE(AXElement::systemWide().setMessagingTimeout(2.0f));
  desktop.hang(pid);

  EXPECT_TRUE(enumerator.enumerateWindows(pid).empty());
  // The expected time is one timed-out read plus one per scanned element; with
  // kBruteForceElementCount at N, the clock advances 2 × (N + 1) seconds.
  EXPECT_EQ(elapsed(), seconds(2.0) * (1 + WindowEnumerator::kBruteForceElementCount));
}

TEST_F(WindowEnumeratorTest, ProcessWithoutWindowsOrAliveYieldsNothing) {
  // A live process with no windows and a terminated process both give an empty list rather than an
  // error.
  EXPECT_TRUE(enumerator.enumerateWindows(pid).empty());
  desktop.openWindow(pid, windowSpec("Inbox"));
  desktop.terminate(pid);
  EXPECT_TRUE(enumerator.enumerateWindows(pid).empty());
}

// --- resolveWindowID ---

TEST_F(WindowEnumeratorTest, PlatformsWindowNumberWinsEvenWhenExcluded) {
  const WindowNumber window = desktop.openWindow(pid, windowSpec("Inbox"));
  const std::vector<CGWindowDescriptor> candidates = {row(900, "Inbox", {})};
  // Row 900 is titled Inbox and could match by title, yet the window number the platform reports
  // is returned even though that number is in the excluded set.
  EXPECT_EQ(enumerator.resolveWindowID(windowElement(window), candidates, {window}), window);
}

// One fallback scenario: candidate rows in window-list order, window numbers to skip, and the
// expected result. PrintTo prints only the name so failures read by case.
struct FallbackCase {
  const char* name;
  std::vector<CGWindowDescriptor> candidates;
  std::set<WindowID> excluded;
  std::optional<WindowID> expected;
  friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }
};

// The element: title " Report " at (100, 100) sized 800 × 600.
const Rect kElementFrame{{100, 100}, {800, 600}};
// Far from the element's frame, so rows using it can match only by title.
const Rect kElsewhere{{0, 0}, {10, 10}};

// With the element titled " Report ", an exact title after trimming beats a frame match, even when
// the frame row comes first. A frame within two points per coordinate (102 vs 100, 802 vs 800)
// matches, but 2.5 points off does not. A frame match beats an earlier case-insensitive substring
// match. Exact titles are case-sensitive, so "REPORT" loses to "Report". Excluded rows are skipped
// even when they would match best.
const FallbackCase kFallbackCases[] = {
    {"exactTitleBeforeEarlierFrameMatch", {row(1, "Other", kElementFrame), row(2, "Report", kElsewhere)}, {}, 2},
    {"candidateTitleTrimmed", {row(3, " Report\n", kElsewhere)}, {}, 3},
    {"frameWithinTwoPoints", {row(4, "X", {{102, 98}, {802, 598}})}, {}, 4},
    {"frameBeyondTwoPoints", {row(5, "X", {{102.5, 100}, {800, 600}})}, {}, std::nullopt},
    {"frameBeforeContainment", {row(6, "Monthly report", kElsewhere), row(7, std::nullopt, kElementFrame)}, {}, 7},
    {"containmentIgnoresCase", {row(8, "Quarterly REPORT final", kElsewhere)}, {}, 8},
    {"exactTitleIsCaseSensitive", {row(9, "REPORT", kElsewhere), row(10, "Report", kElsewhere)}, {}, 10},
    {"excludedSkipped", {row(1, "Report", kElementFrame), row(2, "Report", kElsewhere)}, {1}, 2},
    {"nothingMatches", {row(11, "Inbox", kElsewhere), row(12, std::nullopt, kElsewhere)}, {}, std::nullopt},
};

class FallbackWindowIDTest : public WindowEnumeratorTest, public ::testing::WithParamInterface<FallbackCase> {
 protected:
  // Removes the platform's direct window-number lookup so every case in this suite reaches the
  // candidate fallback.
  void SetUp() override { desktop.setPrivateCallMissing(PrivateCall::axGetWindow, true); }
};

TEST_P(FallbackWindowIDTest, MatchesTitleThenFrameThenContainment) {
  const WindowNumber window =
      desktop.openWindow(pid, windowSpec(" Report ", [&](WindowSpec& w) { w.frame = kElementFrame; }));
  EXPECT_EQ(enumerator.resolveWindowID(windowElement(window), GetParam().candidates, GetParam().excluded),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Candidates, FallbackWindowIDTest, ::testing::ValuesIn(kFallbackCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WindowEnumeratorTest, UntitledZeroSizedElementMatchesNothing) {
  desktop.setPrivateCallMissing(PrivateCall::axGetWindow, true);
  const WindowNumber window = desktop.openWindow(pid, windowSpec("", [&](WindowSpec& w) {
                                                   w.frame = {{0, 0}, {0, 0}};
                                                 }));
  // The candidate's empty title and zero frame equal the element's, yet nothing matches: neither
  // an empty title nor a zero-sized frame counts as a match.
  EXPECT_EQ(enumerator.resolveWindowID(windowElement(window), {row(1, "", {{0, 0}, {0, 0}})}, {}), std::nullopt);
}

// --- the element rule ---

struct ElementRuleCase {
  const char* name;
  WindowSpec window;
  bool accepted;
  friend void PrintTo(const ElementRuleCase& c, std::ostream* os) { *os << c.name; }
};

// A window titled A that differs from the default spec only in its subrole.
WindowSpec withSubrole(std::optional<std::string> subrole) {
  return windowSpec("A", [&](WindowSpec& w) { w.subrole = std::move(subrole); });
}
// Places the window at the origin with the given size, for probing the 100-point minimum.
WindowSpec sized(Size size) {
  return windowSpec("A", [&](WindowSpec& w) { w.frame = {{0, 0}, size}; });
}

// Standard windows, dialogs and windows without a subrole pass, while floating panels do not. Each
// side must be at least 100 points, so 99 fails and 100 × 100 passes.
const ElementRuleCase kElementRuleCases[] = {
    {"standardWindow", windowSpec("A"), true},
    {"dialog", withSubrole("AXDialog"), true},
    {"floatingPanel", withSubrole("AXFloatingWindow"), false},
    {"noSubrole", withSubrole(std::nullopt), true},
    {"narrow", sized({99, 600}), false},
    {"short", sized({600, 99}), false},
    {"smallest", sized({100, 100}), true},
};

class ElementRuleTest : public WindowEnumeratorTest, public ::testing::WithParamInterface<ElementRuleCase> {};

TEST_P(ElementRuleTest, AcceptsRealWindows) {
  const WindowNumber window = desktop.openWindow(pid, GetParam().window);
  EXPECT_EQ(enumerator.meetsDiscoveryCriteria(windowElement(window)), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Windows, ElementRuleTest, ::testing::ValuesIn(kElementRuleCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WindowEnumeratorTest, ElementRuleNeedsARoleThatReads) {
  const WindowNumber window = desktop.openWindow(pid, windowSpec("A"));
  EXPECT_FALSE(enumerator.meetsDiscoveryCriteria(AXElement::application(pid))) << "role AXApplication";
  // A window's close button is an element of another role and is rejected.
  EXPECT_FALSE(enumerator.meetsDiscoveryCriteria(windowElement(window).closeButton().value()));
  desktop.hang(pid);
  // Once the app hangs, the role read fails, and the same window is rejected.
  EXPECT_FALSE(enumerator.meetsDiscoveryCriteria(windowElement(window)));
}

// --- the window-list rule ---

struct WindowListRuleCase {
  const char* name;
  Size size;
  double alpha;
  std::int32_t level;
  bool accepted;
  friend void PrintTo(const WindowListRuleCase& c, std::ostream* os) { *os << c.name; }
};

const WindowListRuleCase kWindowListRuleCases[] = {
    {"ordinary", {800, 600}, 1.0, 0, true},
    {"narrow", {99, 600}, 1.0, 0, false},
    {"short", {600, 99}, 1.0, 0, false},
    {"smallest", {100, 100}, 1.0, 0, true},
    {"transparent", {800, 600}, 0.01, 0, false},
    {"barelyOpaque", {800, 600}, 0.011, 0, true},
    {"belowNormalLevel", {800, 600}, 1.0, -1, false},
    {"floatingLevel", {800, 600}, 1.0, 3, true},
};

class WindowListRuleTest : public WindowEnumeratorTest, public ::testing::WithParamInterface<WindowListRuleCase> {};

TEST_P(WindowListRuleTest, AcceptsLargeOpaqueWindowsAtNormalLevelOrAbove) {
  const WindowNumber window =
      desktop.openWindow(pid, windowSpec("A", [&](WindowSpec& w) { w.level = GetParam().level; }));
  // Starts from an on-screen row owned by the app and overrides only its size and alpha.
  CGWindowDescriptor descriptor = listRow(window, pid, true);
  descriptor.bounds = {{0, 0}, GetParam().size};
  descriptor.alpha = GetParam().alpha;
  EXPECT_EQ(enumerator.meetsDiscoveryCriteria(window, descriptor), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowListRuleTest, ::testing::ValuesIn(kWindowListRuleCases),
                         [](const auto& param) { return std::string(param.param.name); });

// --- shouldAcceptWindow ---

enum class SpacePlacement { active, inactive, none };

// One acceptance scenario. Every flag defaults to false, so each case names only what it sets;
// accepted cases expect no log line.
struct AcceptanceCase {
  const char* name;
  SpacePlacement spaces;
  bool onScreen = false;
  bool minimized = false;
  bool fullscreen = false;
  bool appHidden = false;
  bool screenCaptureBacked = false;
  bool main = false;
  bool accepted = false;
  // The debug line, with <id> for the window number; empty when nothing is logged.
  std::string log{};
  friend void PrintTo(const AcceptanceCase& c, std::ostream* os) { *os << c.name; }
};

// On the active Space, a window that is not on screen, minimized, full screen or of a hidden app
// is a ghost, even if it is screen-capture backed or main. On another Space it is stale unless it
// is screen-capture backed, minimized, full screen or of a hidden app; being main does not save
// it. With no Space, being main or on screen suffices; otherwise the generic line logs onScreen
// and the empty space list.
const AcceptanceCase kAcceptanceCases[] = {
    {.name = "ghost", .spaces = SpacePlacement::active, .log = "[DEBUG] Rejecting ghost window | id=<id>, app=Mail"},
    {.name = "ghostEvenWhenScreenCaptureBacked",
     .spaces = SpacePlacement::active,
     .screenCaptureBacked = true,
     .log = "[DEBUG] Rejecting ghost window | id=<id>, app=Mail"},
    {.name = "ghostEvenWhenMain",
     .spaces = SpacePlacement::active,
     .main = true,
     .log = "[DEBUG] Rejecting ghost window | id=<id>, app=Mail"},
    {.name = "visible", .spaces = SpacePlacement::active, .onScreen = true, .accepted = true},
    {.name = "minimized", .spaces = SpacePlacement::active, .minimized = true, .accepted = true},
    {.name = "fullscreen", .spaces = SpacePlacement::active, .fullscreen = true, .accepted = true},
    {.name = "ofHiddenApp", .spaces = SpacePlacement::active, .appHidden = true, .accepted = true},
    {.name = "staleSpace",
     .spaces = SpacePlacement::inactive,
     .log = "[DEBUG] Rejecting ghost window with stale space ID | id=<id>, app=Mail"},
    {.name = "staleSpaceEvenWhenMain",
     .spaces = SpacePlacement::inactive,
     .main = true,
     .log = "[DEBUG] Rejecting ghost window with stale space ID | id=<id>, app=Mail"},
    {.name = "otherSpaceScreenCaptureBacked",
     .spaces = SpacePlacement::inactive,
     .screenCaptureBacked = true,
     .accepted = true},
    {.name = "otherSpaceMinimized", .spaces = SpacePlacement::inactive, .minimized = true, .accepted = true},
    {.name = "otherSpaceFullscreen", .spaces = SpacePlacement::inactive, .fullscreen = true, .accepted = true},
    {.name = "otherSpaceOfHiddenApp", .spaces = SpacePlacement::inactive, .appHidden = true, .accepted = true},
    {.name = "noSpaceMain", .spaces = SpacePlacement::none, .main = true, .accepted = true},
    {.name = "noSpaceOnScreen", .spaces = SpacePlacement::none, .onScreen = true, .accepted = true},
    {.name = "noSpaceNotMain",
     .spaces = SpacePlacement::none,
     .log = "[DEBUG] Window rejected by acceptance criteria | id=<id>, onScreen=false, spaces=[]"},
};

class AcceptanceTest : public WindowEnumeratorTest, public ::testing::WithParamInterface<AcceptanceCase> {
 protected:
  // Gives the window the first display's current Space, a newly added Space that is not current,
  // or no Space.
  std::vector<SpaceID> spacesFor(SpacePlacement placement) {
    const auto display = desktop.displays().front().id;
    switch (placement) {
      case SpacePlacement::active:
        return {desktop.currentSpace(display)};
      case SpacePlacement::inactive:
        return {desktop.addSpace(display)};
      case SpacePlacement::none:
        return {};
    }
    // Reached only if placement holds a value outside the three enumerators; it keeps the function
    // from falling off its end.
    return {};
  }

  testing::LogCapture logs;
};

TEST_P(AcceptanceTest, AcceptsWindowsThatAreReallyThere) {
  const AcceptanceCase& c = GetParam();
  const WindowNumber window = desktop.openWindow(pid, windowSpec("Inbox", [&](WindowSpec& w) {
                                                   w.minimized = c.minimized;
                                                   w.fullScreen = c.fullscreen;
                                                   w.spaces = spacesFor(c.spaces);
                                                   w.becomesMain = c.main;
                                                 }));
  if (c.appHidden) desktop.hide(pid);
  const CGWindowDescriptor descriptor = listRow(window, pid, c.onScreen);
  // The active set holds only the first display's current Space, so a newly added Space counts as
  // inactive.
  const std::set<SpaceID> active{desktop.currentSpace(desktop.displays().front().id)};

  EXPECT_EQ(
      enumerator.shouldAcceptWindow(windowElement(window), window, descriptor, app(), active, c.screenCaptureBacked),
      c.accepted);

  std::vector<std::string> expectedLines;
  if (!c.log.empty()) {
    std::string line = c.log;
    // Every non-empty expected line contains <id>, so find succeeds; its 4 characters are replaced
    // by the window number.
    line.replace(line.find("<id>"), 4, std::to_string(window));
    expectedLines.push_back(line);
  }
  // The whole capture is compared, so an accepted window must log nothing and a rejected one
  // exactly one line.
  EXPECT_EQ(logs.lines(), expectedLines);
}

INSTANTIATE_TEST_SUITE_P(Windows, AcceptanceTest, ::testing::ValuesIn(kAcceptanceCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WindowEnumeratorTest, NoActiveSpaceKnownMakesEveryListedSpaceStale) {
  testing::LogCapture logs;
  const WindowNumber window = desktop.openWindow(pid, windowSpec("Inbox"));
  const CGWindowDescriptor descriptor = listRow(window, pid, false);
  // The window is on the current Space, but an empty active set makes that Space stale. It is
  // therefore rejected with the stale-space line rather than as a plain ghost.
  EXPECT_FALSE(enumerator.shouldAcceptWindow(windowElement(window), window, descriptor, app(), {}, false));
  EXPECT_EQ(logs.lines(), std::vector<std::string>{"[DEBUG] Rejecting ghost window with stale space ID | id=" +
                                                   std::to_string(window) + ", app=Mail"});
}

TEST_F(WindowEnumeratorTest, ApplicationWithoutNameIsLoggedAsQuestionMark) {
  testing::LogCapture logs;
  ::testing::NiceMock<testing::MockRunningApplication> nameless;
  const WindowNumber window = desktop.openWindow(pid, windowSpec("Inbox"));
  const CGWindowDescriptor descriptor = listRow(window, pid, false);
  const std::set<SpaceID> active{desktop.currentSpace(desktop.displays().front().id)};
  // The mock is left without expectations and gives no name, which the log line shows as ?.
  EXPECT_FALSE(enumerator.shouldAcceptWindow(windowElement(window), window, descriptor, nameless, active, false));
  EXPECT_EQ(logs.lines(),
            std::vector<std::string>{"[DEBUG] Rejecting ghost window | id=" + std::to_string(window) + ", app=?"});
}

// --- isValidElement ---

TEST_F(WindowEnumeratorTest, LiveWindowIsValidAndClosedOneIsNot) {
  const WindowNumber window = desktop.openWindow(pid, windowSpec("Inbox"));
  const AXElement element = windowElement(window);
  // Neither minimized nor hidden, so validity depends on the live application; closing the window
  // then makes the same element invalid.
  EXPECT_TRUE(enumerator.isValidElement(element, false, false));
  desktop.closeWindow(window);
  EXPECT_FALSE(enumerator.isValidElement(element, false, false));
}

TEST_F(WindowEnumeratorTest, MinimizedOrHiddenIsValidWithoutAskingTheApplication) {
  const AXElement element = windowElement(desktop.openWindow(pid, windowSpec("Inbox")));
  desktop.hang(pid);
  // Counting restarts here, so a total of 0 shows that neither call touched the hung app.
  desktop.resetAXCallStats();
  EXPECT_TRUE(enumerator.isValidElement(element, true, false));
  EXPECT_TRUE(enumerator.isValidElement(element, false, true));
  EXPECT_EQ(desktop.axCallStats().total, 0u);
}

TEST_F(WindowEnumeratorTest, HungApplicationsWindowIsInvalidWithoutALogLine) {
  testing::LogCapture logs;
  const AXElement element = windowElement(desktop.openWindow(pid, windowSpec("Inbox")));
  desktop.hang(pid);
  // A hung app's window reads as invalid, and the empty capture shows that this failure is silent.
  EXPECT_FALSE(enumerator.isValidElement(element, false, false));
  EXPECT_TRUE(logs.lines().empty());
}

// --- isFuzzyTitleMatch ---

struct FuzzyCase {
  const char* a;
  const char* b;
  bool matches;
  friend void PrintTo(const FuzzyCase& c, std::ostream* os) { *os << '"' << c.a << "\" vs \"" << c.b << '"'; }
};

class FuzzyTitleTest : public ::testing::TestWithParam<FuzzyCase> {};

TEST_P(FuzzyTitleTest, ComparesWordsThenContainment) {
  EXPECT_EQ(WindowEnumerator::isFuzzyTitleMatch(GetParam().a, GetParam().b), GetParam().matches);
  // Each pair is checked both ways, so any order-dependent comparison fails.
  EXPECT_EQ(WindowEnumerator::isFuzzyTitleMatch(GetParam().b, GetParam().a), GetParam().matches) << "symmetric";
}

// Titles match ignoring case, including Ü vs ü, and a shorter title contained in a longer one
// matches. Reordered words with a doubled space do not match. Ten words sharing all ten in
// reverse, or nine of ten, match, but eight of ten do not. Empty titles never match, not even each
// other.
INSTANTIATE_TEST_SUITE_P(Titles, FuzzyTitleTest,
                         ::testing::Values(FuzzyCase{"Inbox — Mail", "inbox — MAIL", true},
                                           FuzzyCase{"Report 2024 final", "Report 2024", true},
                                           FuzzyCase{"final 2024 Report", "Report  2024", false},
                                           FuzzyCase{"a b c d e f g h i j", "j i h g f e d c b a", true},
                                           FuzzyCase{"a b c d e f g h i j", "a b c d e f g h i k", true},
                                           FuzzyCase{"a b c d e f g h i j", "a b c d e f g h x y", false},
                                           FuzzyCase{"ÜBER UNS", "über uns", true}, FuzzyCase{"", "", false},
                                           FuzzyCase{"Inbox", "", false}, FuzzyCase{"Inbox", "Outbox", false}));

}  // namespace
}  // namespace vitrail
