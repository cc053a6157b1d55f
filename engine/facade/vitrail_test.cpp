// The engine facade over the real tracker, on the simulated desktop in virtual time.

#include "engine/facade/vitrail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/actions/testing/run_task.h"
#include "engine/logging/testing/log_capture.h"
#include "engine/permissions/screen_recording_answer.h"
#include "engine/watchers/testing/recorder.h"
#include "platform/local_notification_center.h"

namespace vitrail {
namespace {

namespace platform = lumora::platform;
namespace sim = lumora::platform::sim;
using lumora::runtime::seconds;
using platform::WindowNumber;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using Change = Vitrail::Change;

class VitrailTest : public testing::SimDesktopTest {
 protected:
  // Starts each test with ScreenRecordingAnswer forgotten, so a test does not inherit an answer
  // left behind by an earlier one.
  VitrailTest() { ScreenRecordingAnswer::forget(); }
  // Tasks still running hold the tracker: they finish before the desktop and runtime go.
  ~VitrailTest() override {
    vitrail->endTracking();
    runtime.runUntilIdle();
    vitrail->setHeadless(false);
  }

  Pid launch(const std::string& name) { return desktop.launch(testing::appSpec(bundleID(name), name)); }
  // Launches, dock badges and bundle queries all build the ID this way, so "Mail" becomes
  // "com.example.Mail" everywhere; change one and the others must follow.
  static std::string bundleID(const std::string& name) { return "com.example." + name; }
  WindowNumber open(Pid pid, const std::string& title) { return desktop.openWindow(pid, testing::windowSpec(title)); }
  platform::RunningApplicationPtr application(Pid pid) { return desktop.workspace().runningApplication(pid); }
  // Long enough for every debounce and tracking pass that the last step started.
  void settle() { runtime.advanceBy(seconds(2)); }

  // Sorted, so comparisons do not depend on the order in which the facade lists its applications.
  static std::vector<Pid> pidsOf(const std::vector<platform::RunningApplicationPtr>& applications) {
    std::vector<Pid> pids;
    for (const auto& application : applications) pids.push_back(application->processIdentifier());
    std::sort(pids.begin(), pids.end());
    return pids;
  }
  // Keeps the facade's order, since some tests check recency; an untitled window shows as "?" and
  // still counts toward sizes.
  static std::vector<std::string> titlesOf(const std::vector<CapturedWindow>& windows) {
    std::vector<std::string> titles;
    for (const CapturedWindow& window : windows) titles.push_back(window.title().value_or("?"));
    return titles;
  }
  // Reads the repository cache directly rather than through the facade's queries, so tests see
  // exactly what the tracker stored.
  std::vector<CapturedWindow> stored(Pid pid) const { return vitrail->tracker().repository()->readCache(pid); }

  std::shared_ptr<Vitrail> vitrail = Vitrail::create();
};

// --- Launches ---

TEST_F(VitrailTest, ALaunchingApplicationThatShowsNoWindowLeavesAfterThirtySeconds) {
  // Tracking starts and settles before the recorder attaches, so only changes caused by the launch
  // are counted.
  vitrail->beginTracking();
  settle();
  testing::Recorder<Change> changes(vitrail->changes());

  const Pid pid = launch("Quiet");
  runtime.runUntilIdle();
  EXPECT_THAT(pidsOf(vitrail->launchingApplications()), ElementsAre(pid));
  EXPECT_THAT(pidsOf(vitrail->trackedApplications()), Contains(pid));

  // Stops 0.1 s short of kLaunchTimeout and then takes the last 0.1 s, pinning the moment the
  // process leaves the launching list.
  runtime.advanceBy(Vitrail::kLaunchTimeout - seconds(0.1));
  EXPECT_THAT(pidsOf(vitrail->launchingApplications()), ElementsAre(pid));
  runtime.advanceBy(seconds(0.1));
  EXPECT_THAT(vitrail->launchingApplications(), IsEmpty());
  // Two changes: one when the process enters the launching list and one when the timeout removes
  // it.
  EXPECT_EQ(std::count(changes.values().begin(), changes.values().end(), Change::launchingApplications), 2);
}

TEST_F(VitrailTest, ALaunchingApplicationLeavesWhenItsFirstWindowAppears) {
  vitrail->beginTracking();
  settle();

  const Pid pid = launch("Editor");
  runtime.runUntilIdle();
  ASSERT_THAT(pidsOf(vitrail->launchingApplications()), ElementsAre(pid));

  // The first window must both end the launch and reach the store.
  open(pid, "Untitled");
  settle();
  EXPECT_THAT(vitrail->launchingApplications(), IsEmpty());
  EXPECT_THAT(titlesOf(stored(pid)), ElementsAre("Untitled"));
}

TEST_F(VitrailTest, AnApplicationThatEndsWhileLaunchingLeavesEveryList) {
  vitrail->beginTracking();
  settle();
  const Pid pid = launch("Brief");
  runtime.runUntilIdle();
  // Taken while the process is still launching, so the version check below shows that its
  // termination reached this same state.
  const auto state = vitrail->windowState(pid);

  desktop.terminate(pid);
  settle();
  EXPECT_THAT(vitrail->launchingApplications(), IsEmpty());
  EXPECT_THAT(pidsOf(vitrail->trackedApplications()), Not(Contains(pid)));
  EXPECT_GE(state->windowVersion(), 1U);
}

// --- Window events and per-application state ---

TEST_F(VitrailTest, WindowStateIsMadeOncePerProcess) {
  const Pid pid = launch("Notes");
  runtime.runUntilIdle();

  // Each call for the same process, by pid or by running application, must return the same shared
  // state.
  const auto first = vitrail->windowState(pid);
  EXPECT_EQ(vitrail->windowState(pid), first);
  EXPECT_EQ(vitrail->windowState(application(pid)), first);
  // Another pid must never share the state; a null application is rejected with invalid_argument.
  EXPECT_NE(vitrail->windowState(pid + 1), first);
  EXPECT_THROW(vitrail->windowState(platform::RunningApplicationPtr()), std::invalid_argument);
}

TEST_F(VitrailTest, AWindowThatIsGoneFromTheStoreBumpsEveryState) {
  const Pid alpha = launch("Alpha");
  const WindowNumber closing = open(alpha, "A1");
  open(alpha, "A2");
  const Pid beta = launch("Beta");
  open(beta, "B1");
  vitrail->beginTracking();
  settle();
  const auto alphaState = vitrail->windowState(alpha);
  const auto betaState = vitrail->windowState(beta);
  // Read after the scan has settled, so any later increase comes only from the closed window.
  const std::size_t alphaBefore = alphaState->windowVersion();

  desktop.closeWindow(closing);
  settle();

  EXPECT_THAT(titlesOf(stored(alpha)), ElementsAre("A2"));
  EXPECT_GT(alphaState->windowVersion(), alphaBefore);
  // Beta's windows did not change: only the disappearance of a window nobody owns any more
  // reaches its state.
  EXPECT_EQ(betaState->windowVersion(), 1U);
}

TEST_F(VitrailTest, ABadgeChangeFoundAfterAWindowEventMovesBothCounters) {
  const Pid pid = launch("Mail");
  const WindowNumber window = open(pid, "Inbox");
  vitrail->beginTracking();
  settle();
  const auto state = vitrail->windowState(pid);

  // The badge is set before the title change, so it can only be found while the window event is
  // processed.
  desktop.setDockBadge(bundleID("Mail"), "4");
  desktop.setWindowTitle(window, "Inbox (4)");
  settle();

  EXPECT_EQ(state->badgeVersion(), 1U);
  // badgeCount takes the number from the badge text "4".
  EXPECT_GE(state->windowVersion(), 2U);  // the window change and the badge change
  EXPECT_EQ(state->badgeCount(), 4);
}

TEST_F(VitrailTest, TheFrontmostApplicationChangesOncePerProcess) {
  const Pid pid = launch("Browser");
  open(pid, "Home");
  runtime.runUntilIdle();
  // Attached before activation, so both the real activation and the repeated notification below
  // are recorded.
  testing::Recorder<Change> changes(vitrail->changes());

  desktop.activate(pid);
  runtime.runUntilIdle();
  ASSERT_TRUE(vitrail->frontmostApplication());
  EXPECT_EQ(vitrail->frontmostApplication()->processIdentifier(), pid);

  // The workspace reports the same application active again.
  platform::Notification again{platform::notification::kDidActivateApplication, {}};
  // Carries the running application under kApplicationKey, as a workspace activation notification
  // does.
  again.userInfo[platform::notification::kApplicationKey] = application(pid);
  desktop.workspaceCenterSim().post(again);
  runtime.runUntilIdle();

  // Exactly one change: a second activation of the same process must not signal again.
  EXPECT_EQ(std::count(changes.values().begin(), changes.values().end(), Change::frontmostApplication), 1);
}

// --- Queries ---

TEST_F(VitrailTest, QueriesAnswerTheMostRecentlyUsedWindowFirst) {
  const Pid pid = launch("Writer");
  const Pid other = launch("Other");
  // A window from another application, so allWindows must count beyond Writer's three.
  open(other, "Elsewhere");
  vitrail->beginTracking();
  settle();
  const WindowNumber first = open(pid, "First");
  settle();
  open(pid, "Second");
  settle();
  open(pid, "Third");
  settle();
  // Focusing the oldest window makes it the most recent; the others follow by opening order,
  // newest first.
  desktop.focusWindow(first);
  settle();

  const std::vector<std::string> expected{"First", "Third", "Second"};
  EXPECT_EQ(titlesOf(testing::runTask(runtime, vitrail->windows(pid))), expected);
  // The same list must come back whether the process is named by pid, by running application or by
  // bundle ID.
  EXPECT_EQ(titlesOf(testing::runTask(runtime, vitrail->windows(application(pid)))), expected);
  EXPECT_EQ(titlesOf(testing::runTask(runtime, vitrail->windows(bundleID("Writer")))), expected);
  // Three Writer windows plus "Elsewhere".
  EXPECT_THAT(titlesOf(testing::runTask(runtime, vitrail->allWindows())), ::testing::SizeIs(4));

  const auto found = testing::runTask(runtime, vitrail->window(first));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title(), "First");
  // An unknown window number yields nullopt rather than an error.
  EXPECT_EQ(testing::runTask(runtime, vitrail->window(99999)), std::nullopt);
}

// --- Refresh and headless mode ---

struct RefreshCase {
  const char* name;
  bool headless;
  // The expected number of previewCaptured events, which is also the refreshed process's expected
  // windowVersion.
  std::size_t previews;
};
// Lets gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }


class VitrailRefreshTest : public VitrailTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(VitrailRefreshTest, CapturesStalePreviewsUnlessHeadless) {
  // Set before any launch or scan, so tracking runs in the tested mode from the start.
  vitrail->setHeadless(GetParam().headless);
  const Pid pid = launch("Viewer");
  open(pid, "One");
  open(pid, "Two");
  const Pid other = launch("Other");
  open(other, "Elsewhere");
  vitrail->beginTracking();
  settle();
  const auto state = vitrail->windowState(pid);
  const auto otherState = vitrail->windowState(other);
  // Past the freshness of whatever the scan captured.
  runtime.advanceBy(seconds(vitrail->previewCacheDuration() + 1));
  // Attached after the scan, so only events from the refresh itself are counted.
  testing::Recorder<WindowEvent> events(vitrail->events());

  testing::runTask(runtime, vitrail->refresh(application(pid)));

  const auto previews = std::count_if(events.values().begin(), events.values().end(), [](const WindowEvent& event) {
    return event.kind() == WindowEvent::Kind::previewCaptured;
  });
  EXPECT_EQ(static_cast<std::size_t>(previews), GetParam().previews);
  // States are made only after the scan, so they start at 0 and each captured preview bumps the
  // refreshed process once; in the Capturing case that gives 2, for "One" and "Two".
  EXPECT_EQ(state->windowVersion(), GetParam().previews);
  // A refresh of one application must leave another application's state untouched.
  EXPECT_EQ(otherState->windowVersion(), 0U);
}

// Each case's name becomes the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Modes, VitrailRefreshTest,
                         ::testing::Values(RefreshCase{"Capturing", false, 2}, RefreshCase{"Headless", true, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- Quitting ---

struct QuitCase {
  const char* name;
  // hung makes the process unresponsive before the quit, force is passed to quitApplication, and
  // quits is the expected outcome.
  bool hung;
  bool force;
  bool quits;
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }


class VitrailQuitTest : public VitrailTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(VitrailQuitTest, CleansUpAfterAQuitOrLeavesARefusingApplicationAlone) {
  const QuitCase& c = GetParam();
  const Pid pid = launch("Sticky");
  open(pid, "Document");
  const Pid other = launch("Other");
  open(other, "Elsewhere");
  vitrail->beginTracking();
  settle();
  const auto state = vitrail->windowState(pid);
  const auto otherState = vitrail->windowState(other);
  // at(0) fails the test with an exception if the scan stored no window for the process.
  const CapturedWindow window = stored(pid).at(0);
  if (c.hung) desktop.hang(pid);
  // Both are created after setup, so only the lines and changes caused by the quit are seen.
  testing::LogCapture log;
  testing::Recorder<Change> changes(vitrail->changes());

  vitrail->quitApplication(window, c.force, 1.0);
  // Advances 1.5 s against a 1.0 s timeout, so a refusing process has been judged by the time the
  // expectations run.
  runtime.advanceBy(seconds(1.5));

  if (c.quits) {
    // Once the process is gone its old state is dropped, and asking again makes a new one.
    EXPECT_NE(vitrail->windowState(pid), state);
    EXPECT_THAT(stored(pid), IsEmpty());
    EXPECT_THAT(pidsOf(vitrail->trackedApplications()), Not(Contains(pid)));
    EXPECT_THAT(pidsOf(vitrail->trackedApplications()), Contains(other));
    // The cleanup after a quit bumps the remaining applications' states as well.
    EXPECT_GE(otherState->windowVersion(), 1U);
    EXPECT_THAT(log.lines(), Not(Contains(HasSubstr("App ignored quit request"))));
  } else {
    // A refusal produces exactly one debug line naming the pid and changes nothing else.
    EXPECT_THAT(log.lines(), ElementsAre("[DEBUG] App ignored quit request | pid=" + std::to_string(pid)));
    EXPECT_EQ(vitrail->windowState(pid), state);
    EXPECT_EQ(state->windowVersion(), 0U);
    EXPECT_THAT(stored(pid), ::testing::SizeIs(1));
    EXPECT_THAT(pidsOf(vitrail->trackedApplications()), Contains(pid));
    EXPECT_THAT(changes.values(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Applications, VitrailQuitTest,
                         ::testing::Values(QuitCase{"Answering", false, false, true},
                                           QuitCase{"HungAsked", true, false, false},
                                           QuitCase{"HungForced", true, true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(VitrailTest, QuitRefusesATimeoutThatIsNoDuration) {
  const Pid pid = launch("Sticky");
  open(pid, "Document");
  vitrail->beginTracking();
  settle();
  const CapturedWindow window = stored(pid).at(0);

  // A negative timeout throws, and the settle afterwards shows that no quit request was sent in
  // its place.
  EXPECT_THROW(vitrail->quitApplication(window, false, -1), std::invalid_argument);
  settle();
  EXPECT_FALSE(application(pid)->isTerminated());
}

// --- Badges ---

TEST_F(VitrailTest, ANotificationBannerRefreshesTheBadgesOfEveryState) {
  vitrail->beginTracking();
  settle();
  // No window appeared, so the Finder is not among the tracked applications: only its state
  // brings it into the refresh.
  ASSERT_THAT(vitrail->trackedApplications(), IsEmpty());
  const auto state = vitrail->windowState(*desktop.finderPid());

  // The badge is set first; only the banner makes the engine look at badges again.
  desktop.setDockBadge(sim::kBundleFinder, "2");
  desktop.showBanner("New message");
  settle();

  EXPECT_EQ(state->badgeVersion(), 1U);
  EXPECT_EQ(state->badgeCount(), 2);
}

TEST_F(VitrailTest, AWakeRestartsBadgePollingOnceAccessibilityAnswers) {
  // Accessibility answers when the Finder lists a window.
  open(*desktop.finderPid(), "Recents");
  vitrail->beginTracking();
  settle();
  vitrail->startBadgePolling();

  desktop.wake();
  runtime.runUntilIdle();
  // Right after the wake, polling is off; it comes back only after kFirstCanaryPause, with 0.5 s
  // of margin.
  EXPECT_FALSE(vitrail->isBadgePolling());
  runtime.advanceBy(BadgePoller::kFirstCanaryPause + seconds(0.5));
  EXPECT_TRUE(vitrail->isBadgePolling());
}

// --- Badge polling and the end of tracking ---

struct EndCase {
  const char* name;
  bool polling;
  // The lines expected at the start of the log; anything endTracking writes after them is ignored.
  std::vector<std::string> firstLines;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }


class VitrailEndTest : public VitrailTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(VitrailEndTest, EndingTrackingStopsBadgePollingFirst) {
  vitrail->beginTracking();
  settle();
  if (GetParam().polling) vitrail->startBadgePolling();
  testing::LogCapture log;

  vitrail->endTracking();

  std::vector<std::string> lines = log.lines();
  ASSERT_GE(lines.size(), GetParam().firstLines.size());
  // Truncates to the expected prefix; the size assertion before it keeps the truncation from
  // padding with empty lines.
  lines.resize(GetParam().firstLines.size());
  EXPECT_EQ(lines, GetParam().firstLines);
  EXPECT_FALSE(vitrail->isBadgePolling());
  EXPECT_FALSE(vitrail->tracker().isTracking());
}

INSTANTIATE_TEST_SUITE_P(
    Polling, VitrailEndTest,
    ::testing::Values(EndCase{"Running", true, {"[DEBUG] Badge polling stopped", "[INFO] Stopping window tracking"}},
                      EndCase{"Off", false, {"[INFO] Stopping window tracking"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(VitrailTest, SettingsReachTheEngine) {
  // Each facade setting must land in the repository or tracker, not just in the facade.
  vitrail->setPreviewCacheDuration(5);
  EXPECT_EQ(vitrail->tracker().repository()->previewCacheDuration(), 5);
  vitrail->setIgnoredPIDs({412});
  EXPECT_THAT(vitrail->tracker().repository()->ignoredPIDs(), ElementsAre(412));

  vitrail->setHeadless(true);
  EXPECT_TRUE(vitrail->headless());
  EXPECT_TRUE(vitrail->tracker().headless());

  std::vector<std::string> entries;
  vitrail->setLogHandler([&](std::string_view label, std::string_view message,
                             std::optional<std::string_view> details) {
    // Joins label, message and details, with "-" standing in for an entry that has no details.
    entries.push_back(std::string(label) + " " + std::string(message) + " " + std::string(details.value_or("-")));
  });
  vitrail->setLogging(true);
  EXPECT_TRUE(vitrail->logging());
  // The static Logger calls go through the installed handler, labelled "WARN" and "INFO".
  Logger::warning("Scan took 812.4ms", "apps=3");
  Logger::info("Tracking application");
  vitrail->setLogging(false);
  // The handler captures entries by reference, so logging is switched off and the handler removed
  // before entries goes out of scope.
  vitrail->setLogHandler({});
  EXPECT_THAT(entries, ElementsAre("WARN Scan took 812.4ms apps=3", "INFO Tracking application -"));
}

}  // namespace
}  // namespace vitrail
