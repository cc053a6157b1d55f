// The process watcher on the simulated desktop, whose workspace posts its notifications on the
// main thread as the platform does; time is virtual.

#include "engine/process_watcher/process_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/watchers/testing/recorder.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/local_notification_center.h"
#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

namespace notification = lumora::platform::notification;
using lumora::platform::ActivationPolicy;
using lumora::platform::sim::AppSpec;
using lumora::runtime::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Turns each kind into its enumerator's name so that a failed expectation prints a readable list
// of events; a value outside the listed kinds falls through to "?".
std::string kindName(ProcessEvent::Kind kind) {
  switch (kind) {
    case ProcessEvent::Kind::applicationWillLaunch: return "applicationWillLaunch";
    case ProcessEvent::Kind::applicationLaunched: return "applicationLaunched";
    case ProcessEvent::Kind::applicationTerminated: return "applicationTerminated";
    case ProcessEvent::Kind::applicationActivated: return "applicationActivated";
    case ProcessEvent::Kind::applicationDeactivated: return "applicationDeactivated";
    case ProcessEvent::Kind::spaceChanged: return "spaceChanged";
  }
  return "?";
}

// Members initialize in declaration order, so the virtual runtime and the simulated desktop are
// installed as current before Editor (regular) and Helper (accessory) launch, and all of that
// happens before the watcher is built; the watcher therefore starts with Finder, Editor and Helper
// already running, and the recorder subscribes right after it.
class ProcessWatcherTest : public ::testing::Test {
 protected:
  // The bundle ID comes from the name, so "Mail" becomes "com.example.Mail"; a regular launch that
  // has not finished launching still yields applicationWillLaunch, as the reconcile test shows.
  Pid launch(const std::string& name, ActivationPolicy policy = ActivationPolicy::regular,
             bool finishedLaunching = true) {
    AppSpec app;
    app.bundleID = "com.example." + name;
    app.name = name;
    app.policy = policy;
    app.finishedLaunching = finishedLaunching;
    return desktop.launch(app);
  }
  // Launched without the did-launch notification: only the reconcile can find it.
  Pid launchUnannounced(const std::string& name) { return launch(name, ActivationPolicy::regular, false); }
  // Takes an absolute virtual time and advances by its distance from now, so advanceTo(1.05) right
  // after advanceTo(0.95) moves 0.1 s.
  void advanceTo(double s) { runtime.advanceBy(seconds(s) - runtime.now()); }
  std::string named(Pid pid) const { return desktop.process(pid)->app.name; }

  // Events as "<kind> <application name>", "<kind> <pid>" for terminations.
  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const ProcessEvent& event : events.values()) {
      std::string line = kindName(event.kind);
      if (event.application) {
        line += " " + named(event.application->processIdentifier());
        EXPECT_EQ(event.pid, event.application->processIdentifier());
      } else if (event.kind == ProcessEvent::Kind::applicationTerminated) {
        line += " " + std::to_string(event.pid);
      }
      lines.push_back(line);
    }
    return lines;
  }
  // Counts the observers on the simulated workspace center; the tests expect six for each watching
  // instance.
  std::size_t workspaceRegistrations() { return desktop.workspaceCenterSim().observerCount(); }

  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope{runtime};
  lumora::platform::sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope{desktop};
  Pid finder = *desktop.finderPid();
  Pid editor = launch("Editor");
  Pid helper = launch("Helper", ActivationPolicy::accessory);
  ProcessWatcher watcher;
  testing::Recorder<ProcessEvent> events{watcher.events()};
};

struct NotificationCase {
  std::string name;
  std::function<void()> act;
  std::vector<std::string> expected;
};

TEST_F(ProcessWatcherTest, ReportsRegularApplicationsAndEveryTermination) {
  // Drains the notifications from the fixture's own launches so that the first case starts clean.
  // The cases then run in order on shared state: "regular activation" reports Finder deactivated
  // because Finder was frontmost, and the accessory case expects Editor, not Tool, to be
  // deactivated because Tool is not regular.
  runtime.runUntilIdle();
  const std::vector<NotificationCase> cases = {
      {"regular launch", [this] { launch("Mail"); }, {"applicationWillLaunch Mail", "applicationLaunched Mail"}},
      {"accessory launch", [this] { launch("Agent", ActivationPolicy::accessory); }, {}},
      {"accessory termination", [this] { desktop.terminate(helper); },
       {"applicationTerminated " + std::to_string(helper)}},
      {"regular activation", [this] { desktop.activate(editor); },
       {"applicationDeactivated Finder", "applicationActivated Editor"}},
      {"accessory activation and deactivation",
       [this] {
         const Pid tool = launch("Tool", ActivationPolicy::accessory);
         desktop.activate(tool);
         desktop.activate(finder);
       },
       {"applicationDeactivated Editor", "applicationActivated Finder"}},
      {"Space change",
       [this] {
         const auto display = desktop.displays().front().id;
         desktop.switchSpace(display, desktop.addSpace(display));
       },
       {"spaceChanged"}},
      {"notification without an application",
       [this] {
         // Neither a notification with no user info nor one whose application key holds a string
         // instead of an application may produce an event.
         desktop.workspaceCenterSim().post({notification::kDidLaunchApplication, {}});
         desktop.workspaceCenterSim().post(
             {notification::kDidActivateApplication, {{notification::kApplicationKey, std::string("Editor")}}});
       },
       {}},
  };
  for (const NotificationCase& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    c.act();
    runtime.runUntilIdle();
    EXPECT_EQ(sent(), c.expected);
  }
}

TEST_F(ProcessWatcherTest, FrontmostApplicationIsTheLastRegularOneActivated) {
  EXPECT_EQ(watcher.frontmostApplication()->processIdentifier(), finder);

  desktop.activate(editor);
  runtime.runUntilIdle();
  EXPECT_EQ(watcher.frontmostApplication()->processIdentifier(), editor);

  // Helper is an accessory, so activating it leaves Editor as the frontmost application.
  desktop.activate(helper);
  runtime.runUntilIdle();
  EXPECT_EQ(watcher.frontmostApplication()->processIdentifier(), editor);
}

TEST_F(ProcessWatcherTest, FrontmostApplicationStartsAsTheWorkspaceReportsIt) {
  // Helper is made frontmost before the second watcher exists, so that watcher takes it from the
  // workspace even though its policy is not regular.
  desktop.activate(helper);
  ProcessWatcher second;
  EXPECT_EQ(second.frontmostApplication()->processIdentifier(), helper);
}

TEST_F(ProcessWatcherTest, RunningApplicationsAreTheRegularOnesInWorkspaceOrder) {
  std::vector<Pid> pids;
  for (const auto& application : watcher.runningApplications()) pids.push_back(application->processIdentifier());
  // Helper is left out because it is an accessory.
  EXPECT_THAT(pids, ElementsAre(finder, editor));
}

// The reconcile looks at most once per second (when the main loop is about to wait) and only
// acts when the number of running applications changed since it last looked.
TEST_F(ProcessWatcherTest, ReconcileReportsAnUnannouncedLaunchAtTheFirstLookASecondAfterTheLast) {
  // Trace: the last look was at time 0, so Mail, launched unannounced at 0.2, is only announced as
  // will-launch until the look just past 1.0. That look fires at 1.05 and reports Mail as launched
  // even though the process still says it has not finished launching. Because that look came after
  // 1.0, 2.0 is still inside its one-second window, so Notes only appears by 2.1.
  advanceTo(0.2);
  const Pid mail = launchUnannounced("Mail");
  advanceTo(0.95);
  EXPECT_THAT(sent(), ElementsAre("applicationWillLaunch Mail"));

  advanceTo(1.05);
  EXPECT_THAT(sent(), ElementsAre("applicationWillLaunch Mail", "applicationLaunched Mail"));
  EXPECT_EQ(desktop.process(mail)->app.finishedLaunching, false);

  events.clear();
  advanceTo(1.2);
  launchUnannounced("Notes");
  advanceTo(2.0);
  EXPECT_THAT(sent(), ElementsAre("applicationWillLaunch Notes"));
  advanceTo(2.1);
  EXPECT_THAT(sent(), ElementsAre("applicationWillLaunch Notes", "applicationLaunched Notes"));
}

TEST_F(ProcessWatcherTest, ReconcileActsOnlyWhenTheApplicationCountChanged) {
  // An accessory launch changes the count but not the regular set: nothing is sent, and the
  // new count is remembered...
  launch("Agent", ActivationPolicy::accessory);
  advanceTo(1.5);
  EXPECT_THAT(sent(), IsEmpty());

  // ...so a policy change alone goes unseen while the count stays the same...
  desktop.setActivationPolicy(helper, ActivationPolicy::regular);
  desktop.setActivationPolicy(editor, ActivationPolicy::accessory);
  advanceTo(6);
  EXPECT_THAT(sent(), IsEmpty());

  // ...and is reported at the first look after the count changes.
  launch("Daemon", ActivationPolicy::accessory);
  advanceTo(7.5);
  EXPECT_THAT(sent(), ElementsAre("applicationLaunched Helper", "applicationTerminated " + std::to_string(editor)));
}

TEST_F(ProcessWatcherTest, AnAccessoryLaunchLeavesTheKnownProcessesAsTheyWere) {
  // Agent's launch notification does not add it to the known regular set, so once it turns
  // regular, the reconcile by 1.5 reports it as launched.
  const Pid agent = launch("Agent", ActivationPolicy::accessory);
  runtime.runUntilIdle();
  desktop.setActivationPolicy(agent, ActivationPolicy::regular);
  advanceTo(1.5);
  EXPECT_THAT(sent(), ElementsAre("applicationLaunched Agent"));
}

TEST_F(ProcessWatcherTest, StartWatchingRegistersOnlyAfterAStop) {
  EXPECT_EQ(workspaceRegistrations(), 6u);
  watcher.startWatching();
  EXPECT_EQ(workspaceRegistrations(), 6u);

  // Launches while stopped are not reported even after several reconcile intervals. On restart
  // Mail and Notes become part of the baseline and are never reported; only Music is.
  watcher.stopWatching();
  EXPECT_EQ(workspaceRegistrations(), 0u);
  launch("Mail");
  launchUnannounced("Notes");
  advanceTo(3);
  EXPECT_THAT(sent(), IsEmpty());

  // Starting again takes the running applications as they are now.
  watcher.startWatching();
  EXPECT_EQ(workspaceRegistrations(), 6u);
  launch("Music");
  advanceTo(5);
  EXPECT_THAT(sent(), ElementsAre("applicationWillLaunch Music", "applicationLaunched Music"));
}

TEST_F(ProcessWatcherTest, DestructionRemovesTheRegistrations) {
  {
    // The second watcher adds its own six registrations on top of the fixture's six, and leaving
    // the scope takes them away again.
    ProcessWatcher second;
    EXPECT_EQ(workspaceRegistrations(), 12u);
  }
  EXPECT_EQ(workspaceRegistrations(), 6u);
}

}  // namespace
}  // namespace vitrail
