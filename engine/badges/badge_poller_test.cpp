/*
 * Drives the poller against a simulated desktop and runtime. The fixture launches two apps, tracks
 * one, gives both a state, and records each badgeChanged call and log line. Tests move simulated
 * time with advanceBy or runUntilIdle, so the one-second ticks, the Dock's messaging timeouts and
 * the canary's pauses and probes fall at exact times the assertions check. They cover single and
 * full refreshes, skipped ticks, stop logging, the post-wake restart for several Finder states and
 * a poller released with work pending.
 */
#include "engine/badges/badge_poller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/logging/testing/log_capture.h"
#include "platform/sim/sim_desktop.h"

namespace vitrail {
namespace {

namespace sim = lumora::platform::sim;
using lumora::runtime::Duration;
using lumora::runtime::seconds;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::appSpec;
using testing::windowSpec;

class BadgePollerTest : public testing::SimDesktopTest {
 protected:
  BadgePollerTest() {
    mail = desktop.launch(appSpec("com.example.mail", "Mail"));
    notes = desktop.launch(appSpec("com.example.notes", "Notes"));
    runtime.runUntilIdle();
    // The client callbacks read these fields through this on every call, so a test can change them
    // later.
    tracked = {mail};
    states = {mail, notes};
    poller = BadgePoller::create(store, BadgePoller::Client{
                                            .trackedPIDs = [this] { return tracked; },
                                            .statePIDs = [this] { return states; },
                                            .badgeChanged =
                                                [this](Pid pid) {
                                                  // Each report must arrive on the main thread, where
                                                  // the poller posts it.
                                                  EXPECT_TRUE(runtime.main().isCurrent());
                                                  changed.push_back(pid);
                                                },
                                        });
  }

  // Advances in small steps until polling runs again (for 30 seconds at most), and answers when.
  Duration restartTime() {
    while (!poller->isPolling() && elapsed() < seconds(30)) runtime.advanceBy(10ms);
    // The loop gives up at 30 seconds, so that result means polling never came back.
    return elapsed();
  }

  // Shared with the poller, so tests can read badges from it directly, even after the poller is
  // released.
  std::shared_ptr<DockBadgeStore> store = std::make_shared<DockBadgeStore>();
  std::vector<Pid> tracked;
  std::vector<Pid> states;
  std::vector<Pid> changed;
  testing::LogCapture log;
  std::shared_ptr<BadgePoller> poller;
  Pid mail = 0;
  Pid notes = 0;
};

TEST_F(BadgePollerTest, ASingleRefreshReportsAChangeOnce) {
  desktop.setDockBadge("com.example.mail", "3");

  poller->refreshBadge(mail);
  runtime.runUntilIdle();
  // The second refresh reads the same "3", so the store reports no change and nothing more is
  // logged or reported.
  poller->refreshBadge(mail);
  runtime.runUntilIdle();

  EXPECT_THAT(changed, ElementsAre(mail));
  EXPECT_THAT(log.lines(), ElementsAre("[DEBUG] Badge changed | pid=" + std::to_string(mail)));
  EXPECT_EQ(store->badge(mail), "3");
}

TEST_F(BadgePollerTest, AFullRefreshCoversTrackedProcessesAndStates) {
  desktop.setDockBadge("com.example.mail", "3");
  desktop.setDockBadge("com.example.notes", "1");

  // The joined list is [mail, notes]: mail from tracked, notes added from states. The counts in
  // the log are taken before joining.
  poller->refreshAllBadges();
  runtime.runUntilIdle();

  EXPECT_THAT(changed, ElementsAre(mail, notes));
  EXPECT_THAT(log.lines(), ElementsAre("[DEBUG] Badge full refresh triggered | tracked=1, states=2"));
}

TEST_F(BadgePollerTest, EachTickPollsAndLogsOnlyWhatChanged) {
  poller->startPolling();
  // The tick at 1 second finds no badges, so it neither reports nor logs.
  runtime.advanceBy(seconds(1));
  EXPECT_THAT(changed, IsEmpty());

  desktop.setDockBadge("com.example.mail", "3");
  desktop.setDockBadge("com.example.notes", "1");
  // The tick at 2 seconds finds both changes and logs them in one line; the tick at 3 finds none
  // and logs nothing.
  runtime.advanceBy(seconds(1));
  runtime.advanceBy(seconds(1));

  EXPECT_THAT(changed, ElementsAre(mail, notes));
  EXPECT_THAT(log.lines(), ElementsAre("[DEBUG] Badge polling started",
                                       "[DEBUG] Badge poll found changes | pids=[" + std::to_string(mail) + ", " +
                                           std::to_string(notes) + "]"));
  EXPECT_FALSE(poller->isRefreshInFlight());
}

// The Dock does not answer, so the poll's refresh waits out its messaging timeout on the badge
// queue — three calls of 2 seconds each — while the ticks at 2 to 7 seconds come due on the main
// thread.
TEST_F(BadgePollerTest, TicksWhileThePollIsOnTheQueueAreSkipped) {
  poller->startPolling();
  desktop.hang(sim::kDockPid);
  desktop.setDockBadge("com.example.mail", "3");

  runtime.advanceBy(seconds(1));

  // The tick at 1 second posts the poll, and the queue's three timeouts carry the clock to 7, past
  // the one second asked for.
  EXPECT_EQ(elapsed(), seconds(7));
  std::vector<std::string> expected{"[DEBUG] Badge polling started"};
  expected.insert(expected.end(), 6, "[DEBUG] Badge poll skipped, refresh in flight");
  EXPECT_EQ(log.lines(), expected);
  // The failed read changes no badge, yet its reply still clears the flag.
  EXPECT_THAT(changed, IsEmpty());
  EXPECT_FALSE(poller->isRefreshInFlight());

  desktop.unhang(sim::kDockPid);
  log.clear();
  // The tick at 8 seconds reads the Dock again and finds "3".
  runtime.advanceBy(seconds(1));
  EXPECT_THAT(changed, ElementsAre(mail));
  EXPECT_THAT(log.lines(), ElementsAre("[DEBUG] Badge poll found changes | pids=[" + std::to_string(mail) + "]"));
}

TEST_F(BadgePollerTest, StoppingLogsOnlyWhenAPollRan) {
  poller->stopPolling();
  EXPECT_THAT(log.lines(), IsEmpty());

  poller->startPolling();
  // The second start stops the first timer, so a stopped line sits between the two started lines.
  poller->startPolling();
  poller->stopPolling();
  // No timer is left, so this stop logs nothing.
  poller->stopPolling();
  EXPECT_THAT(log.lines(), ElementsAre("[DEBUG] Badge polling started", "[DEBUG] Badge polling stopped",
                                       "[DEBUG] Badge polling started", "[DEBUG] Badge polling stopped"));

  desktop.setDockBadge("com.example.mail", "3");
  // Five ticks' worth of time passes without the new badge being read.
  runtime.advanceBy(seconds(5));
  EXPECT_FALSE(poller->isPolling());
  EXPECT_THAT(changed, IsEmpty());
}

TEST_F(BadgePollerTest, AWakeWithoutPollingChangesNothing) {
  // The canary would pass here, yet with no running poll the wake returns before spawning
  // anything.
  desktop.openWindow(sim::kFinderPid, windowSpec("Documents"));

  poller->handleWake();
  runtime.advanceBy(seconds(30));

  EXPECT_FALSE(poller->isPolling());
  EXPECT_THAT(log.lines(), IsEmpty());
}

struct WakeCase {
  const char* name;
  // Brings the Finder, which the canary asks, into the state of the case.
  void (*prepare)(sim::SimDesktop&);
  // Time from the test's start at which polling runs again; canaryLine is the expected info line,
  // absent when the canary does not pass.
  double restartSeconds;
  std::optional<std::string> canaryLine;
};

// Names each case in gtest's output.
void PrintTo(const WakeCase& wakeCase, std::ostream* out) { *out << wakeCase.name; }

class BadgePollerWakeTest : public BadgePollerTest, public ::testing::WithParamInterface<WakeCase> {};

// The canary probes after pauses of 1, 2, 4 and 8 seconds; only the pauses count towards its
// 15-second budget, so probes of a hung Finder, each waiting out 1 second, come on top.
INSTANTIATE_TEST_SUITE_P(
    Finder, BadgePollerWakeTest,
    ::testing::Values(
        WakeCase{"AnswersAtOnce",
                 [](sim::SimDesktop& d) { d.openWindow(sim::kFinderPid, windowSpec("Documents")); }, 1.0,
                 "[INFO] Badge polling: AX canary passed after 1.0s"},
        WakeCase{"AnswersOnceItsHangEnds",
                 [](sim::SimDesktop& d) {
                   d.openWindow(sim::kFinderPid, windowSpec("Documents"));
                   // Probes at 1 and 4 seconds each wait 1 second on a hang lasting until 5; after
                   // a 4-second pause the probe at 9 answers, logging 1+2+4 = 7 seconds of pauses.
                   d.hang(sim::kFinderPid, seconds(5));
                 },
                 9.0, "[INFO] Badge polling: AX canary passed after 7.0s"},
        WakeCase{"HasNoWindow", [](sim::SimDesktop&) {}, 15.0, std::nullopt},
        WakeCase{"IsNotRunning", [](sim::SimDesktop& d) { d.terminate(sim::kFinderPid); }, 15.0, std::nullopt},
        WakeCase{"Hangs",
                 [](sim::SimDesktop& d) {
                   d.openWindow(sim::kFinderPid, windowSpec("Documents"));
                   // Hung for good, so all four probes wait: 15 seconds of pauses plus 4 seconds
                   // of waits give 19, with no pass line.
                   d.hang(sim::kFinderPid);
                 },
                 19.0, std::nullopt}),
    [](const ::testing::TestParamInfo<WakeCase>& param) { return std::string(param.param.name); });

TEST_P(BadgePollerWakeTest, PollingRestartsAfterTheCanary) {
  GetParam().prepare(desktop);
  poller->startPolling();
  // Only lines from the wake onward are compared.
  log.clear();

  poller->handleWake();
  // The timer stops at once; polling comes back only from the pool task.
  EXPECT_FALSE(poller->isPolling());

  EXPECT_EQ(restartTime(), seconds(GetParam().restartSeconds));
  std::vector<std::string> expected = {"[DEBUG] Badge polling stopped"};
  if (GetParam().canaryLine) expected.push_back(*GetParam().canaryLine);
  expected.push_back("[DEBUG] Badge polling started");
  EXPECT_EQ(log.lines(), expected);
}

TEST_F(BadgePollerTest, TheRestartReadsTrackedBadgesAfreshWithoutReportingThem) {
  desktop.openWindow(sim::kFinderPid, windowSpec("Documents"));
  desktop.setDockBadge("com.example.mail", "3");
  poller->startPolling();
  runtime.advanceBy(seconds(1));
  // Drops the report of "3" from the first tick, so only reports made during the restart could
  // remain.
  changed.clear();

  poller->handleWake();
  desktop.setDockBadge("com.example.mail", "5");
  // Polling is back, its first tick a second away: only the restart itself can have read "5".
  restartTime();

  // One second after the wake the canary passes, and the restart invalidates the cache, rereads
  // "5" and starts polling, reporting nothing.
  EXPECT_EQ(store->badge(mail), "5");
  EXPECT_THAT(changed, IsEmpty());
}

TEST_F(BadgePollerTest, StoppingDuringTheCanaryCancelsTheRestart) {
  desktop.openWindow(sim::kFinderPid, windowSpec("Documents"));
  poller->startPolling();
  poller->handleWake();
  log.clear();

  // Half a second in, the canary is still in its first pause.
  runtime.advanceBy(500ms);
  // The timer is already gone, so this stop logs nothing and only cancels the pending restart.
  poller->stopPolling();
  runtime.advanceBy(seconds(30));

  EXPECT_FALSE(poller->isPolling());
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST_F(BadgePollerTest, APollerThatIsGoneDoesNothingMore) {
  desktop.openWindow(sim::kFinderPid, windowSpec("Documents"));
  desktop.setDockBadge("com.example.mail", "3");
  poller->startPolling();
  poller->handleWake();
  poller->refreshBadge(mail);
  log.clear();

  // Drops the last owner before any queued work runs: the destructor cancels the restart task, and
  // the queued refresh finds its weak pointer expired.
  poller.reset();
  runtime.advanceBy(seconds(30));

  EXPECT_THAT(changed, IsEmpty());
  EXPECT_THAT(log.lines(), IsEmpty());
  // Nothing read the Dock, so the store holds no badge for mail.
  EXPECT_EQ(store->badge(mail), std::nullopt);
}

}  // namespace
}  // namespace vitrail
