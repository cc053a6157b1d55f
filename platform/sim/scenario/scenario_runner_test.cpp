/*
 * Tests the scenario runner by loading JSON scenarios through ScenarioLoader, running them with a
 * runner whose output appends every written line to a vector, and comparing that vector with the
 * expected account. The fixture keeps the runner alive for the whole test, so the runtime and
 * platform it installs as current stay in place while the test attaches monitors, observers and
 * hooks between construction and `run()` or `runNextStep()`. Tests change the world behind the
 * scenario's back through `onBeforeStep` and `desktop()`, play client steps through
 * `onClientStep`, and check outcomes through `totals()`, the desktop's state and the platform's
 * services.
 */
#include "platform/sim/scenario/scenario_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/scenario/scenario_loader.h"

namespace lumora::platform::sim {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Notes (501, active, so its window 101 on Space 1 is in front) and Mail (502, window 201 on Space 2) on one display
// with two Spaces; no Finder, to keep listings short.
std::string twoApplications(const std::string& timeline) {
  // Splices the caller's timeline text in, unchecked, as the value of "timeline", so the argument
  // must itself be a JSON array. Notes is the only active application, so Mail's window on Space 2
  // starts offscreen while Space 1 is the current one, as the first test's snapshot shows.
  return R"({"desktop": {
      "displays": [{"id": 1, "frame": [0, 0, 1000, 800], "spaces": [1, 2]}],
      "system": {"finder": false},
      "dock": {"items": [{"app": "com.example.notes"}, {"app": "com.example.mail"}]},
      "applications": [
        {"pid": 501, "bundleId": "com.example.notes", "name": "Notes", "active": true,
         "windows": [{"number": 101, "title": "Editor", "frame": [10, 20, 300, 200]}]},
        {"pid": 502, "bundleId": "com.example.mail", "name": "Mail",
         "windows": [{"number": 201, "title": "Inbox", "frame": [50, 60, 400, 300], "spaces": [2]}]}]},
    "timeline": )" +
         timeline + "}";
}

// Members are destroyed in reverse order, so `runner_` goes before `lines` and the vector its
// output appends to is still alive while the runner is torn down.
class ScenarioRunnerTest : public ::testing::Test {
 protected:
  // Each call replaces any earlier runner, destroying it and with it the current runtime and
  // platform it installed; the returned reference stays valid until the next call or the end of
  // the test.
  ScenarioRunner& start(const std::string& text) {
    ScenarioLoadResult loaded = ScenarioLoader::loadString(text, "test.json");
    EXPECT_TRUE(loaded) << loaded.error;
    // The output lambda captures `this` and appends each line as written, step lines and indented
    // responses alike, with no timestamp added beyond what the runner puts in.
    runner_ = std::make_unique<ScenarioRunner>(std::move(*loaded.scenario),
                                               [this](const std::string& line) { lines.push_back(line); });
    return *runner_;
  }

  // Tests also push their own lines here from hooks, monitors and observers, so the expected lists
  // check the order of client actions against the runner's lines as well.
  std::vector<std::string> lines;

 private:
  std::unique_ptr<ScenarioRunner> runner_;
};

// Covers many desktop step kinds in a row: each step's line is followed by whatever the platform
// posted, and the minimize, move and advance steps post nothing that is reported here.
TEST_F(ScenarioRunnerTest, PlaysTheTimelineAndReportsWhatThePlatformPosted) {
  ScenarioRunner& runner = start(twoApplications(R"([
      {"print": "snapshot"},
      {"activate": 502},
      {"window": {"action": "minimize", "number": 101}},
      {"window": {"action": "move", "number": 101, "to": [30, 40]}},
      {"advance": 1.5},
      "lock",
      {"switchSpace": 2},
      {"print": {"comment": "Mail quits"}},
      {"terminate": 502},
      {"print": "windows"}])"));
  // Nothing is refused, so `run()` returns true, and the totals line is the last one written.
  EXPECT_TRUE(runner.run());
  // The clock reads 0.000s until the advance step moves it by 1.5s, after which every stamp reads
  // 1.500s. The closing listing holds only window 101, since Mail, owner of 201, was terminated;
  // 101 keeps its size with the moved origin (30, 40), and is minimized and offscreen after the
  // switch to Space 2.
  EXPECT_THAT(lines, ElementsAreArray({
                         "t=0.000s snapshot",
                         "  display 1 (0, 0, 1000, 800) Spaces 1*, 2",
                         "  app 501 Notes (com.example.notes) regular active",
                         "  app 502 Mail (com.example.mail) regular",
                         "  window 101 of 501 \"Editor\" (10, 20, 300, 200) Space 1: onscreen, main",
                         "  window 201 of 502 \"Inbox\" (50, 60, 400, 300) Space 2: offscreen, main",
                         "t=0.000s activate Mail (502)",
                         "  workspace: NSWorkspaceDidDeactivateApplicationNotification Notes (501)",
                         "  workspace: NSWorkspaceDidActivateApplicationNotification Mail (502)",
                         "t=0.000s minimize window 101 (Editor)",
                         "t=0.000s move window 101 (Editor) to (30, 40)",
                         "t=0.000s advance 1.5s",
                         "t=1.500s lock the screen",
                         "  distributed: com.apple.screenIsLocked",
                         "t=1.500s switch display 1 to Space 2",
                         "  workspace: NSWorkspaceActiveSpaceDidChangeNotification",
                         "t=1.500s # Mail quits",
                         "t=1.500s terminate Mail (502)",
                         "  workspace: NSWorkspaceDidTerminateApplicationNotification Mail (502)",
                         "t=1.500s windows",
                         "  window 101 of 501 \"Editor\" (30, 40, 300, 200) Space 1: offscreen, minimized",
                         "played 10 steps: 10 applied, 0 skipped, 0 refused",
                     }));
}

// A step that no longer applies is no failure: the client may well have closed the window itself.
TEST_F(ScenarioRunnerTest, AStepWhoseWindowIsGoneIsReportedSkippedAndCounted) {
  // Step 0 minimizes window 101, which the hook closes first; step 1 hides Mail, which still
  // applies and posts its workspace notification.
  ScenarioRunner& runner = start(twoApplications(R"([
      {"window": {"action": "minimize", "number": 101}},
      {"hide": 502}])"));
  // Something outside the scenario (the engine, say) closes the window first.
  runner.onBeforeStep = [&](std::size_t index, const scenario::Step&) {
    if (index == 0) runner.desktop().closeWindow(101);
  };
  // A skip is counted but does not fail the run, so `run()` still returns true with 1 applied and
  // 1 skipped.
  EXPECT_TRUE(runner.run());
  EXPECT_THAT(lines,
              ElementsAre("t=0.000s timeline[0] skipped: window 101 no longer exists", "t=0.000s hide Mail (502)",
                          "  workspace: NSWorkspaceDidHideApplicationNotification Mail (502)",
                          "played 2 steps: 1 applied, 1 skipped, 0 refused"));
}

TEST_F(ScenarioRunnerTest, AChangeTheDesktopRefusesIsReportedUnderItsStepAndFailsTheRunWhichGoesOn) {
  // The hang fault names Mail, which the hook terminates before step 0 is played, so the desktop
  // refuses the fault while the wake step after it still applies.
  ScenarioRunner& runner = start(twoApplications(R"([{"fault": {"hang": {"pid": 502}}}, "wake"])"));
  // Mail quits behind the scenario's back, so the desktop has nobody to hang.
  runner.onBeforeStep = [&](std::size_t index, const scenario::Step&) {
    if (index == 0) runner.desktop().terminate(502);
  };
  // The refusal fails the run, yet the wake step after it is still played and counted as applied.
  EXPECT_FALSE(runner.run());
  // The terminate in the hook posts its notification before step 0's line, so an indented response
  // leads the account; the refusal's reason is the desktop's own text, so only its prefix is
  // pinned.
  EXPECT_THAT(lines, ElementsAre("  workspace: NSWorkspaceDidTerminateApplicationNotification Mail (502)",
                                 "t=0.000s fault: hang Mail (502) until unhung",
                                 ::testing::StartsWith("  timeline[0] refused: "), "t=0.000s wake",
                                 "  workspace: NSWorkspaceDidWakeNotification",
                                 "played 2 steps: 1 applied, 0 skipped, 1 refused"));
  EXPECT_EQ(runner.totals().refused, 1u);
}

// Runs on a desktop with no running applications, launching an installed bundle under the
// scenario's pid and then opening a window under the scenario's window number.
TEST_F(ScenarioRunnerTest, TheDesktopRunsUnderTheScenariosIdentifiers) {
  ScenarioRunner& runner = start(R"({
      "desktop": {"system": {"finder": false}, "installed": [{"bundleId": "com.example.calendar", "name": "Calendar"}]},
      "timeline": [
        {"launch": {"bundleId": "com.example.calendar", "pid": 700}},
        {"window": {"action": "create", "pid": 700, "number": 9, "title": "March"}},
        {"print": "applications"}]})");
  // The create step finds its owner by the scenario's pid 700, which the launch step gave Calendar
  // unchanged.
  EXPECT_TRUE(runner.run());
  EXPECT_THAT(lines, ElementsAre("t=0.000s launch Calendar (com.example.calendar) as pid 700",
                                 "  workspace: NSWorkspaceWillLaunchApplicationNotification Calendar (700)",
                                 "  workspace: NSWorkspaceDidLaunchApplicationNotification Calendar (700)",
                                 "t=0.000s open window 9 (March) of Calendar (700)", "t=0.000s applications",
                                 "  app 700 Calendar (com.example.calendar) regular",
                                 "played 3 steps: 3 applied, 0 skipped, 0 refused"));
  // The desktop's own lookup by window number 9 answers with owner 700, proving the scenario's
  // identifiers are the desktop's.
  EXPECT_EQ(runner.desktop().window(9)->owner, 700);
}

// Checks that the pointer and click steps deliver events to a client's global monitor, and that
// the monitor sees the press before the Dock activates the clicked application.
TEST_F(ScenarioRunnerTest, PointerAndClicksReachTheClientsMonitorsBeforeTheDockActivatesTheClickedApplication) {
  ScenarioRunner& runner = start(twoApplications(R"([
      {"pointer": {"dockItem": "com.example.mail"}},
      {"click": {"modifiers": ["option"]}}])"));
  // Event types the monitor receives, in the order they arrive.
  std::vector<EventType> seen;
  std::vector<std::size_t> stepsAfter;
  // A client attaches between construction and run, through the current platform.
  auto token = platform::current().events().addGlobalMonitor(
      eventMask(EventType::mouseMoved) | eventMask(EventType::leftMouseDown), [&](const Event& e) {
        seen.push_back(e.type);
        // Reading Mail's state inside the press handler shows the monitor runs before the Dock
        // acts: Mail is still inactive, and the activation notifications follow the client's line.
        if (e.type == EventType::leftMouseDown) {
          EXPECT_EQ(e.modifierFlags, modifier::kOption);
          const bool active = runner.desktop().process(502)->active;
          lines.push_back(std::string("client sees the press, Mail ") + (active ? "active" : "inactive"));
        }
      });
  // Called once per step after the runtime went idle; the recorded indices show both steps
  // completed in order.
  runner.onAfterStep = [&](std::size_t index, const scenario::Step&) { stepsAfter.push_back(index); };

  EXPECT_TRUE(runner.run());
  // The pointer goes to the centre of the Dock item's frame, so the expected line is built from
  // the desktop's own frame through `formatNumber` instead of fixed coordinates.
  const Rect item = *runner.desktop().dockItemFrame("com.example.mail");
  const std::string centre = "(" + formatNumber(item.midX()) + ", " + formatNumber(item.midY()) + ")";
  EXPECT_THAT(lines, ElementsAre("t=0.000s pointer to the Dock item of Mail " + centre, "t=0.000s click left ⌥",
                                 "client sees the press, Mail inactive",
                                 "  workspace: NSWorkspaceDidDeactivateApplicationNotification Notes (501)",
                                 "  workspace: NSWorkspaceDidActivateApplicationNotification Mail (502)",
                                 "played 2 steps: 2 applied, 0 skipped, 0 refused"));
  EXPECT_THAT(seen, ElementsAre(EventType::mouseMoved, EventType::leftMouseDown));
  EXPECT_THAT(stepsAfter, ElementsAre(0u, 1u));
  // Removed while the runner, and with it the current platform, still exists.
  platform::current().events().removeMonitor(token);
}

// Calendar is installed with pid 504 and the timeline clicks its Dock item, terminates the Dock
// process 301, reactivates Notes and clicks again.
TEST_F(ScenarioRunnerTest, AClickOnAnInstalledApplicationsDockItemLaunchesItUnderThePidItKeepsUntilTheDockQuits) {
  ScenarioRunner& runner = start(R"({"desktop": {
      "system": {"finder": false},
      "dock": {"items": [{"app": "com.example.calendar"}]},
      "installed": [{"bundleId": "com.example.calendar", "name": "Calendar", "pid": 504}],
      "applications": [{"pid": 501, "bundleId": "com.example.notes", "name": "Notes", "active": true}]},
    "timeline": [
      {"pointer": {"dockItem": "com.example.calendar"}}, "click",
      {"terminate": 301},
      {"activate": 501}, "click",
      {"print": "applications"}]})");
  // Every step applies, the second click included, so the run succeeds even though that click has
  // no Dock left to act on.
  EXPECT_TRUE(runner.run());
  const Rect item = *runner.desktop().dockItemFrame("com.example.calendar");
  const std::string centre = "(" + formatNumber(item.midX()) + ", " + formatNumber(item.midY()) + ")";
  // The first click launches Calendar under its installed pid 504 and activates it. Once the Dock
  // is terminated, the second click at the same point posts nothing, and the listing still shows
  // Calendar at 504 beside Notes.
  EXPECT_THAT(lines, ElementsAre("t=0.000s pointer to the Dock item of Calendar " + centre, "t=0.000s click left",
                                 "  workspace: NSWorkspaceWillLaunchApplicationNotification Calendar (504)",
                                 "  workspace: NSWorkspaceDidLaunchApplicationNotification Calendar (504)",
                                 "  workspace: NSWorkspaceDidDeactivateApplicationNotification Notes (501)",
                                 "  workspace: NSWorkspaceDidActivateApplicationNotification Calendar (504)",
                                 "t=0.000s terminate Dock (301)",
                                 "  workspace: NSWorkspaceDidTerminateApplicationNotification Dock (301)",
                                 "t=0.000s activate Notes (501)",
                                 "  workspace: NSWorkspaceDidDeactivateApplicationNotification Calendar (504)",
                                 "  workspace: NSWorkspaceDidActivateApplicationNotification Notes (501)",
                                 "t=0.000s click left", "t=0.000s applications",
                                 "  app 501 Notes (com.example.notes) regular active",
                                 "  app 504 Calendar (com.example.calendar) regular",
                                 "played 6 steps: 6 applied, 0 skipped, 0 refused"));
}

// Without the Finder, pid 302 is free: the Dock's launch takes it before the scenario's step asks for it.
TEST_F(ScenarioRunnerTest, AnIdentifierTheDesktopGaveOutItselfIsRefusedToALaterStep) {
  // Calendar is installed without a pid, so the Dock's launch takes 302 from the desktop; Mail's
  // launch then asks for the same pid.
  ScenarioRunner& runner = start(R"({"desktop": {
      "system": {"finder": false},
      "dock": {"items": [{"app": "com.example.calendar"}]},
      "installed": [{"bundleId": "com.example.calendar", "name": "Calendar"},
                    {"bundleId": "com.example.mail", "name": "Mail"}]},
    "timeline": [
      {"pointer": {"dockItem": "com.example.calendar"}}, "click",
      {"launch": {"bundleId": "com.example.mail", "pid": 302}},
      {"print": "applications"}]})");
  // The taken pid refuses the Mail launch, so the run fails while the listing step after it still
  // plays.
  EXPECT_FALSE(runner.run());
  // The first two lines, the pointer and click steps, are dropped. With no application active
  // before, the launch is followed by an activation notification with no deactivation.
  EXPECT_THAT(std::vector<std::string>(lines.begin() + 2, lines.end()),
              ElementsAre("  workspace: NSWorkspaceWillLaunchApplicationNotification Calendar (302)",
                          "  workspace: NSWorkspaceDidLaunchApplicationNotification Calendar (302)",
                          "  workspace: NSWorkspaceDidActivateApplicationNotification Calendar (302)",
                          "t=0.000s launch Mail (com.example.mail) as pid 302",
                          "  timeline[2] refused: pid 302 is already taken by Calendar", "t=0.000s applications",
                          "  app 302 Calendar (com.example.calendar) regular active",
                          "played 4 steps: 3 applied, 0 skipped, 1 refused"));
}

// A client observer registered for Notes only; both windows are minimized, yet only Notes'
// minimize is reported.
TEST_F(ScenarioRunnerTest, AccessibilityNotificationsReachingTheClientsObserversAreReported) {
  ScenarioRunner& runner = start(twoApplications(R"([
      {"window": {"action": "minimize", "number": 101}},
      {"window": {"action": "minimize", "number": 201}}])"));
  // Obtained through the current platform before `run()`, which is the runner's desktop at this
  // point.
  Accessibility& ax = platform::current().accessibility();
  const Pid notes = 501;
  // The callback pushes its own line, so its order against the runner's accessibility line is
  // checked.
  auto observer = ax.createObserver(
      notes, [&](Pid, const Element&, const std::string& name, void*) { lines.push_back("client got " + name); });
  ASSERT_TRUE(observer.ok());
  // Only AXWindowMiniaturized is registered on Notes' application element, with no refcon; the
  // observer is then scheduled on the main run loop, the one the runtime drains after each step.
  observer.value->addNotification(ax.createApplication(notes), ax::kWindowMiniaturized, nullptr);
  observer.value->setScheduledOnMainRunLoop(true);

  // The runner writes its accessibility line before the client's callback line for the same
  // notification, and both come before the next step.
  EXPECT_TRUE(runner.run());
  // Only Notes is observed: Mail's window goes without a word.
  EXPECT_THAT(lines, ElementsAre("t=0.000s minimize window 101 (Editor)",
                                 "  accessibility: AXWindowMiniaturized window 101 (Editor) of Notes (501)",
                                 "client got AXWindowMiniaturized", "t=0.000s minimize window 201 (Inbox)",
                                 "played 2 steps: 2 applied, 0 skipped, 0 refused"));
}

// The scenario has no timeline, so only what construction built is checked: defaults, Stage
// Manager, permissions and faults.
TEST_F(ScenarioRunnerTest, TheDesktopCarriesDefaultsStageManagerPermissionsAndFaults) {
  ScenarioRunner& runner = start(R"({"desktop": {
      "permissions": {"accessibility": false},
      "userDefaults": {"hoverDelay": 0.25, "showStageManagerPreviews": true},
      "applications": [{"pid": 501, "bundleId": "com.example.notes", "name": "Notes",
                        "windows": [{"number": 101}, {"number": 102}]}],
      "stageManager": {"enabled": true, "groups": [[102, 101]]},
      "faults": [{"globalMonitors": {"refused": true}}]}})");
  Platform& platform = runner.desktop();
  EXPECT_EQ(platform.userDefaults().object("hoverDelay"), Value(0.25));
  EXPECT_EQ(platform.userDefaults().object("showStageManagerPreviews"), Value(true));
  // Enabling Stage Manager in the desktop shows up as the window manager's GloballyEnabled
  // application preference.
  EXPECT_EQ(platform.applicationPreferences().copyAppValue("GloballyEnabled", "com.apple.WindowManager"), Value(true));
  // The accessibility permission set to false makes the process untrusted.
  EXPECT_FALSE(platform.accessibility().isProcessTrusted());
  // The globalMonitors fault makes adding a monitor return a null token instead of a monitor.
  EXPECT_EQ(platform.events().addGlobalMonitor(eventMask(EventType::mouseMoved), [](const Event&) {}), nullptr);
}

// Mixes policy, launch, defaults and login-item fault steps, then checks the faults still hold on
// the platform after the run.
TEST_F(ScenarioRunnerTest, SwitchesPoliciesLaunchesUnannouncedAndKeepsDefaultsAndLoginItemFaults) {
  ScenarioRunner& runner = start(R"({"desktop": {
      "system": {"finder": false},
      "installed": [{"bundleId": "com.example.calendar", "name": "Calendar"}],
      "applications": [{"pid": 501, "bundleId": "com.example.notes", "name": "Notes", "active": true}],
      "userDefaults": {"hoverDelay": 0.25},
      "faults": [{"loginItem": {"call": "register", "fails": "Operation not permitted"}}]},
    "timeline": [
      {"activationPolicy": {"pid": 501, "policy": "accessory"}},
      {"launch": {"bundleId": "com.example.calendar", "pid": 504, "notificationsLost": true}},
      {"print": "applications"},
      {"setDefault": {"key": "excluded", "value": ["com.example.mail", 2, {"on": false}]}},
      {"setDefault": {"key": "title", "value": "Lumora \"2\""}},
      {"setDefault": {"key": "hoverDelay", "value": 0.5}},
      {"print": "defaults"},
      {"removeDefault": "excluded"}, {"removeDefault": "title"}, {"removeDefault": "hoverDelay"},
      {"print": "defaults"},
      {"fault": {"loginItem": {"call": "unregister", "fails": "Not registered"}}}]})");
  // The launch marked notificationsLost writes its line but posts no workspace notifications,
  // while Calendar still appears in the listing.
  EXPECT_TRUE(runner.run());
  // Values print with their types, strings quoted with inner quotes escaped. The listing orders
  // keys excluded, hoverDelay, title, and hoverDelay shows the timeline's 0.5 over the desktop's
  // 0.25. After all three keys are removed, the listing reads "(no keys)".
  EXPECT_THAT(lines, ElementsAreArray({
                         "t=0.000s activation policy of Notes (501) set to accessory",
                         "t=0.000s launch Calendar (com.example.calendar) as pid 504, its workspace notifications lost",
                         "t=0.000s applications",
                         "  app 501 Notes (com.example.notes) accessory active",
                         "  app 504 Calendar (com.example.calendar) regular",
                         "t=0.000s set default excluded to array [string \"com.example.mail\", integer 2, "
                         "dictionary {\"on\": bool false}]",
                         "t=0.000s set default title to string \"Lumora \\\"2\\\"\"",
                         "t=0.000s set default hoverDelay to double 0.5",
                         "t=0.000s defaults",
                         "  excluded: array [string \"com.example.mail\", integer 2, dictionary {\"on\": bool false}]",
                         "  hoverDelay: double 0.5",
                         "  title: string \"Lumora \\\"2\\\"\"",
                         "t=0.000s remove default excluded",
                         "t=0.000s remove default title",
                         "t=0.000s remove default hoverDelay",
                         "t=0.000s defaults",
                         "  (no keys)",
                         "t=0.000s fault: login-item unregistration fails with \"Not registered\"",
                         "played 12 steps: 12 applied, 0 skipped, 0 refused",
                     }));
  // The register fault from the desktop and the unregister fault from the timeline both hold after
  // the run, each call returning its message.
  LoginItems& loginItems = runner.platform().loginItems();
  EXPECT_EQ(loginItems.registerItem(), "Operation not permitted");
  EXPECT_EQ(loginItems.unregisterItem(), "Not registered");
}

// A loginItem fault step with "fails" set to null ends the desktop's register fault.
TEST_F(ScenarioRunnerTest, ALoginItemFaultEndsAndTheCallWorksAgain) {
  ScenarioRunner& runner = start(R"({
      "desktop": {"faults": [{"loginItem": {"call": "register", "fails": "Operation not permitted"}}]},
      "timeline": [{"fault": {"loginItem": {"call": "register", "fails": null}}}]})");
  EXPECT_TRUE(runner.run());
  // The fault step writes the line that the call works again.
  EXPECT_EQ(lines.front(), "t=0.000s fault: login-item registration works again");
  // Registering now returns no error, and the login item then reports enabled.
  EXPECT_EQ(runner.platform().loginItems().registerItem(), std::nullopt);
  EXPECT_EQ(runner.platform().loginItems().status(), LoginItemStatus::enabled);
}

// Stage Manager can be switched off while its strip lingers: the preference reads off, yet the
// strip's buttons still answer accessibility until the strip goes too.
TEST_F(ScenarioRunnerTest, StageManagerSwitchedOffWhileItsStripStaysOnScreen) {
  // Step 0 switches Stage Manager off while its strip stays with one group; step 1 switches it off
  // with no strip.
  ScenarioRunner& runner = start(R"({"desktop": {
      "applications": [{"pid": 501, "bundleId": "com.example.notes", "name": "Notes", "windows": [{"number": 101}]}],
      "stageManager": {"enabled": true, "groups": [[101]]}},
    "timeline": [{"stageManager": {"stripStays": true, "groups": [[101]]}}, {"stageManager": {"enabled": false}}]})");
  Platform& platform = runner.platform();
  Accessibility& ax = platform.accessibility();
  // Frame of the strip's first stage button; the hit test samples its centre, converting to float
  // for the accessibility call.
  const Rect button = SimDesktop::stageButtonFrame(0);
  // Asks the system-wide element what lies at the button's centre and returns that element's pid,
  // or none when the hit test fails.
  const auto ownerOfWhatIsUnderTheButton = [&]() -> std::optional<Pid> {
    const auto hit = ax.copyElementAtPosition(ax.createSystemWide(), static_cast<float>(button.midX()),
                                              static_cast<float>(button.midY()));
    if (!hit.ok()) return std::nullopt;
    return ax.getPid(hit.value).value;
  };
  const auto globallyEnabled = [&] {
    return platform.applicationPreferences().copyAppValue("GloballyEnabled", "com.apple.WindowManager");
  };

  // `runNextStep` plays one step at a time so the state between the two steps can be checked; no
  // totals line is written, since only `run()` writes it.
  ASSERT_TRUE(runner.runNextStep());
  EXPECT_EQ(globallyEnabled(), Value(false));
  // Although the preference already reads false, the lingering strip's button still answers as the
  // window manager's process.
  EXPECT_EQ(ownerOfWhatIsUnderTheButton(), kWindowManagerPid);

  ASSERT_TRUE(runner.runNextStep());
  EXPECT_EQ(globallyEnabled(), Value(false));
  // Once the strip goes too, the point no longer belongs to the window manager, whether something
  // else or nothing answers there.
  EXPECT_NE(ownerOfWhatIsUnderTheButton(), kWindowManagerPid);
  EXPECT_THAT(lines, ElementsAre("t=0.000s Stage Manager off, its strip stays with 1 group(s)",
                                 "t=0.000s Stage Manager off"));
}

// Every client step in one timeline, with the line the runner writes for it.
const char* const kEveryClientStep = R"({"timeline": [
    {"clickStatusItem": true}, {"chooseMenuItem": "Settings…"}, {"pressButton": "Continue"},
    {"closeWindow": "Settings"}, {"quit": true}, {"screenshot": "shots/panel.png"}, {"print": "app"},
    {"tracking": "stop"}, {"tracking": "start"}, {"badgePolling": true}, {"badgePolling": false},
    {"print": "engine"}, {"clickCardButton": {"card": 2, "button": "zoom"}}]})";

// With no `onClientStep`, each of the thirteen client steps gets its line and then a refusal with
// `kNoClient` as the reason, so none apply and `run()` returns false.
TEST_F(ScenarioRunnerTest, WithoutAClientEveryClientStepIsRefused) {
  // Each client step type appears once, in a fixed order, so the expected list pairs each line
  // with its timeline index.
  ScenarioRunner& runner = start(kEveryClientStep);
  EXPECT_FALSE(runner.run());
  const std::string why = " refused: needs a client that plays it";
  EXPECT_THAT(lines, ElementsAreArray(std::vector<std::string>{
                         "t=0.000s click the status item", "  timeline[0]" + why,
                         "t=0.000s choose menu item \"Settings…\"", "  timeline[1]" + why,
                         "t=0.000s press button \"Continue\"", "  timeline[2]" + why,
                         "t=0.000s close own window \"Settings\"", "  timeline[3]" + why,
                         "t=0.000s quit the application", "  timeline[4]" + why,
                         "t=0.000s screenshot shots/panel.png", "  timeline[5]" + why,
                         "t=0.000s app", "  timeline[6]" + why,
                         "t=0.000s stop tracking", "  timeline[7]" + why,
                         "t=0.000s start tracking", "  timeline[8]" + why,
                         "t=0.000s start badge polling", "  timeline[9]" + why,
                         "t=0.000s stop badge polling", "  timeline[10]" + why,
                         "t=0.000s engine", "  timeline[11]" + why,
                         "t=0.000s click the zoom button of card 2", "  timeline[12]" + why,
                         "played 13 steps: 0 applied, 0 skipped, 13 refused",
                     }));
}

// The client plays after the step's line; its refusal follows what it wrote, and the work it set
// off has run before the next step.
TEST_F(ScenarioRunnerTest, TheClientPlaysItsStepsAndMayRefuseThem) {
  // Two client steps and one desktop step; the hook plays the press and refuses the menu choice,
  // and the wake still applies.
  ScenarioRunner& runner = start(R"({"timeline": [{"pressButton": "Continue"}, {"chooseMenuItem": "Quit"}, "wake"]})");
  std::vector<std::string> played;
  runner.onClientStep = [&](const scenario::ClientStep& step) -> std::optional<std::string> {
    // Posted before the hook returns; the expected lines show it runs after the hook's own line
    // and any refusal line, and before the next step's line, since the runtime runs until idle
    // after each step.
    runtime::current().main().post([&] { lines.push_back("the client's work ran"); });
    // Only PressButton is played; returning no text marks it applied.
    if (const auto* press = std::get_if<scenario::PressButton>(&step)) {
      lines.push_back("client presses " + press->title);
      return std::nullopt;
    }
    // Every other client step is refused, and the returned text is written as the reason under the
    // step.
    lines.push_back("client opens no menu");
    return "no menu is open";
  };
  // The refusal of step 1 fails the run, yet step 2 still plays.
  EXPECT_FALSE(runner.run());
  EXPECT_THAT(lines, ElementsAre("t=0.000s press button \"Continue\"", "client presses Continue",
                                 "the client's work ran", "t=0.000s choose menu item \"Quit\"",
                                 "client opens no menu", "  timeline[1] refused: no menu is open",
                                 "the client's work ran", "t=0.000s wake", "  workspace: NSWorkspaceDidWakeNotification",
                                 "played 3 steps: 2 applied, 0 skipped, 1 refused"));
}

// Builds its own runner on the stack, outside the fixture, and pins only two lines of the demo's
// account besides a successful run.
TEST_F(ScenarioRunnerTest, TheDemoLoadsAndRunsEveryStep) {
  // The demo scenario is loaded from the source tree through `LUMORA_SOURCE_DIR`.
  ScenarioLoadResult loaded = ScenarioLoader::loadFile(LUMORA_SOURCE_DIR "/scenarios/engine-demo.json");
  ASSERT_TRUE(loaded) << loaded.error;
  ScenarioRunner runner(std::move(*loaded.scenario), [this](const std::string& line) { lines.push_back(line); });
  EXPECT_TRUE(runner.run());
  EXPECT_THAT(lines, Contains("t=3.500s minimize window 101 (Editor — Notes)"));
  EXPECT_THAT(lines, Contains("  workspace: NSWorkspaceDidWakeNotification"));
}

// The complete example of the format's documentation, so that the documentation cannot drift.
TEST_F(ScenarioRunnerTest, TheDocumentedCompleteExampleLoadsAndRunsEveryStep) {
  // Reads the whole documentation file; the example is the first json fence after the "A complete
  // example" heading.
  std::ifstream file(LUMORA_SOURCE_DIR "/docs/scenarios.md");
  std::stringstream doc;
  doc << file.rdbuf();
  const std::string text = doc.str();
  const auto section = text.find("## A complete example");
  ASSERT_NE(section, std::string::npos);
  // The opening fence with its newline is eight characters, so the example text begins at begin +
  // 8 and ends at the next fence after it.
  const auto begin = text.find("```json\n", section);
  const auto end = text.find("```", begin + 8);
  ASSERT_NE(end, std::string::npos);

  // `end - begin - 8` is exactly the length of the text between the fences, the closing fence
  // excluded.
  ScenarioRunner& runner = start(text.substr(begin + 8, end - begin - 8));
  EXPECT_TRUE(runner.run());
  // The stamp 65.500s on the comment line shows the example's advance steps move the virtual clock
  // that far by that step.
  EXPECT_THAT(lines, Contains("t=65.500s # Mail has quit."));
}

}  // namespace
}  // namespace lumora::platform::sim
