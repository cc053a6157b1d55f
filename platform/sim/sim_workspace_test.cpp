/*
 * Tests the simulated workspace through its notification center and running-application objects.
 * SetUp adds one observer with an empty name on the runtime's main queue, and the tests show it
 * receives every name posted. It records each notification as its name, plus the application's
 * localized name when the user info carries one. Transactions queue notifications to be posted
 * later, so `drain` runs the runtime until idle before taking what was seen. The desktop starts
 * with system processes running and the Finder frontmost, which is why Finder appears in
 * deactivation and reactivation notifications.
 */
#include "platform/sim/sim_workspace.h"

#include <any>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WorkspaceTest : public SimDesktopTest {
 protected:
  void SetUp() override {
    token = desktop.workspace().notificationCenter().addObserver("", &runtime.main(), [this](const Notification& n) {
      auto it = n.userInfo.find(notification::kApplicationKey);
      const std::string who =
          it == n.userInfo.end() ? "" : " " + *std::any_cast<RunningApplicationPtr>(it->second)->localizedName();
      seen.push_back(n.name + who);
    });
  }

  std::vector<std::string> drain() {
    runtime.runUntilIdle();
    // exchange empties `seen`, so each drain returns only what arrived since the previous one.
    return std::exchange(seen, {});
  }

  std::shared_ptr<NotificationToken> token;
  std::vector<std::string> seen;
  Workspace& workspace = desktop.workspace();
};

// The helper's app has finished launching, so both launch notifications are posted. Activating
// Mail first deactivates Finder. Terminating the active Mail posts did-terminate, then
// activateNext picks Finder.
TEST_F(WorkspaceTest, LaunchActivateAndTerminatePostInOrder) {
  const Pid mail = launchApp("Mail");
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceWillLaunchApplicationNotification Mail",
                                   "NSWorkspaceDidLaunchApplicationNotification Mail"));

  desktop.activate(mail);
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceDidDeactivateApplicationNotification Finder",
                                   "NSWorkspaceDidActivateApplicationNotification Mail"));
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier(), mail);

  desktop.terminate(mail);
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceDidTerminateApplicationNotification Mail",
                                   "NSWorkspaceDidActivateApplicationNotification Finder"));
}

// The application itself is activated as the workspace activates any other: the active one is
// deactivated, both changes are posted, and it stays frontmost until another is activated. It is
// never among the running applications. Running as an accessory, it leaves the menu bar to the
// application that had it.
TEST_F(WorkspaceTest, TheApplicationItselfTakesTheFrontAndGivesItUpLikeAnyOther) {
  const Pid mail = launchApp("Mail");
  desktop.activate(mail);
  drain();
  OwnApplication& own = desktop.ownApplication();
  // The policy is set before activating. Transaction::activate hands the menu bar only to regular
  // apps, so Mail keeps it.
  own.setActivationPolicy(ActivationPolicy::accessory);
  own.activateIgnoringOtherApps();
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceDidDeactivateApplicationNotification Mail",
                                   "NSWorkspaceDidActivateApplicationNotification Lumora 2"));
  EXPECT_TRUE(own.isActive());
  EXPECT_FALSE(workspace.runningApplication(mail)->isActive());
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier(), own.processIdentifier());
  EXPECT_EQ(desktop.menuBarOwnerPid(), mail) << "an accessory application has no menu bar of its own";
  own.activateIgnoringOtherApps();
  // Nothing is posted for an activation while the app is already active.
  EXPECT_THAT(drain(), IsEmpty()) << "active already";

  desktop.activate(mail);
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceDidDeactivateApplicationNotification Lumora 2",
                                   "NSWorkspaceDidActivateApplicationNotification Mail"));
  EXPECT_FALSE(own.isActive());
  // The own process is added without entering launchOrder, so no running application can carry its
  // pid.
  for (const RunningApplicationPtr& app : workspace.runningApplications()) {
    EXPECT_NE(app->processIdentifier(), own.processIdentifier());
  }
}

TEST_F(WorkspaceTest, DidLaunchWaitsUntilTheApplicationFinishedLaunching) {
  // The false field leaves the app not yet finished launching. launch therefore posts only
  // will-launch, and did-launch waits for setFinishedLaunching(true).
  const Pid slow = desktop.launch(AppSpec{"com.example.slow", "Slow", "", ActivationPolicy::regular, false, nullptr});
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceWillLaunchApplicationNotification Slow"));
  EXPECT_FALSE(workspace.runningApplication(slow)->isFinishedLaunching());
  desktop.setFinishedLaunching(slow, true);
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceDidLaunchApplicationNotification Slow"));
}

TEST_F(WorkspaceTest, ActivatingAHiddenApplicationUnhidesIt) {
  const Pid notes = launchApp("Notes");
  desktop.hide(notes);
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceWillLaunchApplicationNotification Notes",
                                   "NSWorkspaceDidLaunchApplicationNotification Notes",
                                   "NSWorkspaceDidHideApplicationNotification Notes"));
  // Transaction::activate unhides a hidden app before it changes the active one. Did-unhide
  // therefore comes before the deactivate and activate pair.
  EXPECT_TRUE(workspace.runningApplication(notes)->activate(0));
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceDidUnhideApplicationNotification Notes",
                                   "NSWorkspaceDidDeactivateApplicationNotification Finder",
                                   "NSWorkspaceDidActivateApplicationNotification Notes"));
  EXPECT_FALSE(desktop.process(notes)->hidden);
}

TEST_F(WorkspaceTest, HidingTheActiveApplicationActivatesTheNextOne) {
  const Pid back = launchApp("Back");
  openWindow(back, "Behind");
  const Pid front = launchApp("Front");
  openWindow(front, "Ahead");
  desktop.activate(front);
  drain();
  // Hiding posts did-hide and the deactivation. activateNext then skips Front as the leaving pid
  // and picks Back, which owns the frontmost on-screen window of another regular app.
  workspace.runningApplication(front)->hide();
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceDidHideApplicationNotification Front",
                                   "NSWorkspaceDidDeactivateApplicationNotification Front",
                                   "NSWorkspaceDidActivateApplicationNotification Back"));
}

TEST_F(WorkspaceTest, RunningApplicationsReadTheWorldLive) {
  const Pid tool = launchApp("Tool", ActivationPolicy::accessory);
  RunningApplicationPtr app = workspace.runningApplication(tool);
  // Transaction::application caches one object per pid, so the two lookups return the same
  // pointer.
  EXPECT_EQ(app, workspace.runningApplication(tool)) << "one object per process";
  EXPECT_EQ(app->activationPolicy(), ActivationPolicy::accessory);
  desktop.setActivationPolicy(tool, ActivationPolicy::regular);
  // The object reads the world on each call, so a change made through the desktop shows through
  // the pointer already held.
  EXPECT_EQ(app->activationPolicy(), ActivationPolicy::regular);
  // The spec gave no bundle URL, so launch built one from the name.
  EXPECT_EQ(app->bundleURL(), "file:///Applications/Tool.app/");
  ASSERT_NE(app->icon(), nullptr);

  desktop.terminate(tool);
  EXPECT_TRUE(app->isTerminated());
  EXPECT_FALSE(app->activate(0));
  // The record stays but is marked terminated, so liveProcess rejects it and the lookup gives
  // nullptr, while the held object still answers.
  EXPECT_EQ(workspace.runningApplication(tool), nullptr);
}

TEST_F(WorkspaceTest, AHungApplicationIgnoresTerminateButNotForceTerminate) {
  const Pid stuck = launchApp("Stuck");
  desktop.hang(stuck);
  RunningApplicationPtr app = workspace.runningApplication(stuck);
  // A hung app accepts the request, so terminate returns true, yet the process keeps running.
  EXPECT_TRUE(app->terminate());
  EXPECT_FALSE(app->isTerminated());
  EXPECT_TRUE(app->forceTerminate());
  EXPECT_TRUE(app->isTerminated());
}

TEST_F(WorkspaceTest, RunningApplicationsInLaunchOrderAndRelaunchGetsANewPid) {
  const Pid mail = launchApp("Mail");
  const Pid again = desktop.relaunch(mail);
  EXPECT_NE(again, mail);
  std::vector<std::string> names;
  for (const auto& app : workspace.runningApplications()) names.push_back(*app->localizedName());
  // Relaunching leaves the old pid terminated and appends the new one at the end of launchOrder,
  // so Mail appears once, after the system processes.
  EXPECT_THAT(names, ElementsAre("Dock", "Finder", "WindowManager", "Notification Center", "Mail"));
}

TEST_F(WorkspaceTest, BundleIdentifierAtKnownURLsOnly) {
  // install records the bundle under the URL that launch would build from the name.
  desktop.install(AppSpec{"com.example.music", "Music", "", ActivationPolicy::regular, true, nullptr});
  EXPECT_EQ(workspace.bundleIdentifierAtURL("file:///Applications/Music.app/"), "com.example.music");
  EXPECT_EQ(workspace.bundleIdentifierAtURL("file:///Applications/Nothing.app/"), std::nullopt);
}

TEST_F(WorkspaceTest, OpenedURLsAreRecorded) {
  EXPECT_TRUE(workspace.openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
  EXPECT_THAT(desktop.openedURLs(),
              ElementsAre("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
}

TEST_F(WorkspaceTest, SpaceSwitchSleepAndWake) {
  const SpaceID second = desktop.addSpace(1);
  desktop.switchSpace(1, second);
  // The second switch names the Space already current, so switchSpace returns early and posts
  // nothing; one change is seen.
  desktop.switchSpace(1, second);
  desktop.sleep();
  desktop.wake();
  EXPECT_THAT(drain(), ElementsAre("NSWorkspaceActiveSpaceDidChangeNotification", "NSWorkspaceWillSleepNotification",
                                   "NSWorkspaceDidWakeNotification"));
}

TEST_F(WorkspaceTest, BadNamesAreReportedAndChangeNothing) {
  EXPECT_THROW(desktop.activate(4242), std::invalid_argument);
  EXPECT_THROW(desktop.switchSpace(1, 777), std::invalid_argument);
  EXPECT_THROW(desktop.setDockPersistentItems({DockItemSpec{DockItemSpec::Kind::application, "com.nowhere", {}, {}}}),
               std::invalid_argument);
  // Every bad call throws before changing state, so the Finder is still frontmost and no
  // notification was queued.
  EXPECT_EQ(desktop.frontmostPid(), desktop.finderPid());
  EXPECT_TRUE(drain().empty());
}

}  // namespace
}  // namespace lumora::platform::sim
