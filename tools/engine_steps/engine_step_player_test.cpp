// The engine's scenario steps, played on a real facade over the simulated desktop in virtual time.

#include "tools/engine_steps/engine_step_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/permissions/screen_recording_answer.h"
#include "platform/sim/scenario/scenario_loader.h"
#include "platform/sim/scenario/scenario_runner.h"

namespace vitrail::steps {
namespace {

using lumora::platform::sim::ScenarioLoader;
using lumora::platform::sim::ScenarioLoadResult;
using lumora::platform::sim::ScenarioRunner;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Notes (501, active, badge "3") with its editor and an untitled palette, and Calendar installed;
// no Finder, to keep the lists short.
std::string notesAndCalendar(const std::string& timeline) {
  // Splices the timeline JSON in as the value of "timeline". Window 102 is listed before 101 and
  // marked not main, and the print keeps that order.
  return R"({"desktop": {
      "system": {"finder": false},
      "installed": [{"bundleId": "com.example.calendar", "name": "Calendar"}],
      "applications": [
        {"pid": 501, "bundleId": "com.example.notes", "name": "Notes", "active": true, "badge": "3",
         "windows": [{"number": 102, "title": "", "frame": [40, 40, 200, 100], "main": false},
                     {"number": 101, "title": "Editor", "frame": [10, 20, 300, 200]}]}]},
    "timeline": )" +
         timeline + "}";
}

class EngineStepPlayerTest : public ::testing::Test {
 protected:
  // Runs before `start`, so the answer is forgotten before any engine is created.
  EngineStepPlayerTest() { ScreenRecordingAnswer::forget(); }
  // Tasks still running hold the tracker: they finish before the desktop and the runtime go.
  ~EngineStepPlayerTest() override {
    // A test that never called `start` has no engine and nothing to tear down.
    if (!engine_) return;
    // Stops tracking and drains the runtime while everything still exists. Members are then
    // destroyed in reverse declaration order, player, engine, runner, so the runner's runtime and
    // desktop outlive the engine.
    engine_->endTracking();
    runner_->runtime().runUntilIdle();
  }

  // The runner installs its runtime and desktop; the engine attaches to them, as in the demo.
  ScenarioRunner& start(const std::string& text) {
    ScenarioLoadResult loaded = ScenarioLoader::loadString(text, "test.json");
    // A failed load prints the loader's error text.
    EXPECT_TRUE(loaded) << loaded.error;
    // The runner and the player write to the same `lines`, so step headers and engine state
    // interleave in play order, as the expectations show.
    const auto write = [this](const std::string& line) { lines.push_back(line); };
    runner_ = std::make_unique<ScenarioRunner>(std::move(*loaded.scenario), write);
    engine_ = Vitrail::create();
    player_ = std::make_unique<EngineStepPlayer>(*engine_, write);
    // The runner passes client steps here and uses the answer: nullopt when the player played the
    // step, the refusal text otherwise.
    runner_->onClientStep = [this](const auto& step) { return player_->play(step); };
    return *runner_;
  }

  // The lines that start with `prefix`.
  std::vector<std::string> linesStartingWith(const std::string& prefix) const {
    // `copy_if` keeps the original order, so the matches come back in the order they were printed.
    std::vector<std::string> found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.starts_with(prefix); });
    return found;
  }

  std::vector<std::string> lines;

 private:
  // Declared first so it is destroyed last, after the engine and the player that use it.
  std::unique_ptr<ScenarioRunner> runner_;
  std::shared_ptr<Vitrail> engine_;
  // Holds a reference to `*engine_`, so it must be destroyed before the engine; declaration order
  // ensures this.
  std::unique_ptr<EngineStepPlayer> player_;
};

TEST_F(EngineStepPlayerTest, SwitchesTrackingAndBadgePollingAndPrintsWhatTheFacadeHolds) {
  ScenarioRunner& runner = start(notesAndCalendar(R"([
      {"print": "engine"},
      {"tracking": "start"},
      {"advance": 1},
      {"print": "engine"},
      {"launch": {"bundleId": "com.example.calendar", "pid": 504}},
      {"window": {"action": "minimize", "number": 101}},
      {"advance": 1},
      {"tracking": "stop"},
      {"badgePolling": true},
      {"print": "engine"},
      {"badgePolling": false},
      {"print": "engine"}])"));
  EXPECT_TRUE(runner.run());
  // Traced: at 0 s nothing is tracked. At 1 s Notes has both windows visible. Minimizing 101 drops
  // the visible count to 1 and moves the window version to 3 by the next print. Stopping tracking
  // leaves the tracked and launching lists as they were. Calendar's block appears with zero
  // windows and no badge. Badge polling changes only the first summary line.
  EXPECT_THAT(lines, ElementsAreArray({
                         "t=0.000s engine",
                         "  tracking off, badge polling off",
                         "  frontmost: Notes (501)",
                         "  tracked: none",
                         "  launching: none",
                         "t=0.000s start tracking",
                         "t=0.000s advance 1s",
                         "t=1.000s engine",
                         "  tracking on, badge polling off",
                         "  frontmost: Notes (501)",
                         "  tracked: Notes (501)",
                         "  launching: none",
                         "  Notes (501): window version 0, badge version 0, 2 windows, 2 visible, badge \"3\" (count 3)",
                         "    window 102 title: \"\" (40, 40, 200, 100), Space 1, with thumbnail",
                         "    window 101 title: \"Editor\" (10, 20, 300, 200), Space 1, with thumbnail",
                         "t=1.000s launch Calendar (com.example.calendar) as pid 504",
                         "  workspace: NSWorkspaceWillLaunchApplicationNotification Calendar (504)",
                         "  workspace: NSWorkspaceDidLaunchApplicationNotification Calendar (504)",
                         "t=1.000s minimize window 101 (Editor)",
                         "  accessibility: AXWindowMiniaturized window 101 (Editor) of Notes (501)",
                         "  accessibility: AXMainWindowChanged window 102 () of Notes (501)",
                         "  accessibility: AXFocusedWindowChanged window 102 () of Notes (501)",
                         "t=1.000s advance 1s",
                         "t=2.000s stop tracking",
                         "t=2.000s start badge polling",
                         "t=2.000s engine",
                         "  tracking off, badge polling on",
                         "  frontmost: Notes (501)",
                         "  tracked: Notes (501), Calendar (504)",
                         "  launching: Calendar (504)",
                         "  Notes (501): window version 3, badge version 0, 2 windows, 1 visible, badge \"3\" (count 3)",
                         "    window 102 title: \"\" (40, 40, 200, 100), Space 1, with thumbnail",
                         "    window 101 title: \"Editor\" (10, 20, 300, 200), minimized, Space 1, with thumbnail",
                         "  Calendar (504): window version 0, badge version 0, 0 windows, 0 visible, no badge",
                         "t=2.000s stop badge polling",
                         "t=2.000s engine",
                         "  tracking off, badge polling off",
                         "  frontmost: Notes (501)",
                         "  tracked: Notes (501), Calendar (504)",
                         "  launching: Calendar (504)",
                         "  Notes (501): window version 3, badge version 0, 2 windows, 1 visible, badge \"3\" (count 3)",
                         "    window 102 title: \"\" (40, 40, 200, 100), Space 1, with thumbnail",
                         "    window 101 title: \"Editor\" (10, 20, 300, 200), minimized, Space 1, with thumbnail",
                         "  Calendar (504): window version 0, badge version 0, 0 windows, 0 visible, no badge",
                         "played 12 steps: 12 applied, 0 skipped, 0 refused",
                     }));
}

// Without will-launch and did-launch the process watcher learns of the launch only when it next
// compares the running applications with what it knows.
TEST_F(EngineStepPlayerTest, ALaunchWhoseNotificationsWereLostIsTrackedOnceTheProcessWatcherReconciles) {
  // The launch is marked with lost notifications, so no will-launch or did-launch reaches the
  // engine.
  ScenarioRunner& runner = start(notesAndCalendar(R"([
      {"tracking": "start"},
      {"advance": 1},
      {"launch": {"bundleId": "com.example.calendar", "pid": 504, "notificationsLost": true}},
      {"print": "engine"},
      {"advance": 1.5},
      {"print": "engine"}])"));
  EXPECT_TRUE(runner.run());
  // The print right after the lost launch lists only Notes; 1.5 s later the reconciled list
  // includes Calendar.
  EXPECT_THAT(linesStartingWith("  tracked:"), ElementsAre("  tracked: Notes (501)", "  tracked: Notes (501), Calendar (504)"));
  // No workspace notification lines appear at all, because the launch sent none.
  EXPECT_THAT(linesStartingWith("  workspace:"), ::testing::IsEmpty());
}

// The application hands the player only the steps it plays.
TEST(EngineStepPlayer, TellsTheEngineStepsFromTheApplicationsSteps) {
  namespace scenario = lumora::platform::sim::scenario;
  // Pairs each step alternative with whether the player claims it; only the tracking, badge
  // polling and engine print steps are true.
  const std::pair<scenario::ClientStep, bool> kCases[] = {
      {scenario::SetTracking{false}, true},        {scenario::SetBadgePolling{true}, true},
      {scenario::PrintEngine{}, true},             {scenario::StatusItemClick{}, false},
      {scenario::ChooseMenuItem{"Quit"}, false},   {scenario::PressButton{"OK"}, false},
      {scenario::CloseOwnWindow{"Settings"}, false}, {scenario::QuitApplication{}, false},
      {scenario::Screenshot{"a.png"}, false},      {scenario::PrintApplication{}, false}};
  // The variant index is printed with a failure to name the alternative that disagreed.
  for (const auto& [step, played] : kCases) EXPECT_EQ(EngineStepPlayer::plays(step), played) << step.index();
}

TEST_F(EngineStepPlayerTest, TheApplicationsStepsAreRefusedAsNeedingTheWholeApplication) {
  ScenarioRunner& runner = start(notesAndCalendar(R"([
      {"clickStatusItem": true}, {"chooseMenuItem": "Settings…"}, {"pressButton": "Continue"},
      {"closeWindow": "Settings"}, {"screenshot": "panel.png"}, {"print": "app"}, {"quit": true}])"));
  // Every step here is refused, and `run` reports false.
  EXPECT_FALSE(runner.run());
  const std::string why = std::string(" refused: ") + EngineStepPlayer::kNeedsApplication;
  // Each refused step prints one line under its timeline index, in timeline order, carrying the
  // player's refusal text.
  EXPECT_THAT(linesStartingWith("  timeline["),
              ElementsAre("  timeline[0]" + why, "  timeline[1]" + why, "  timeline[2]" + why, "  timeline[3]" + why,
                          "  timeline[4]" + why, "  timeline[5]" + why, "  timeline[6]" + why));
  // The final tally counts all seven as refused, none applied or skipped.
  EXPECT_EQ(lines.back(), "played 7 steps: 0 applied, 0 skipped, 7 refused");
}

}  // namespace
}  // namespace vitrail::steps
