#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/dock/dock_monitor.h"
#include "app/preview/preview_panel_controller.h"
#include "app/qt/own_window.h"
#include "app/shell/onboarding/onboarding_coordinator.h"
#include "app/shell/permissions/permissions_manager.h"
#include "platform/notification_center.h"
#include "platform/own_application.h"
#include "runtime/clock.h"
#include "runtime/spawn.h"

namespace vitrail {
class Vitrail;
}

namespace lumora::app {

// The application's spine: the launch sequence, the gate in front of the onboarding walkthrough,
// the one-time bootstrap of the engine and the Dock monitor, the hover pipeline that turns a Dock
// hover into a preview panel, the status item and its menu, and shutdown.
//
// Main thread only. Always owned through a shared_ptr (create()): observers, monitor callbacks
// and tasks hold it weakly and do nothing once it is gone.
class SettingsWindowController;
class ThumbnailGenerator;

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  struct Environment {
    vitrail::Vitrail& engine;
    OwnWindowFactory& windows;
    // Ends the process's main loop once the delegate has shut down.
    std::function<void()> exitMainLoop;
    // Asks the process's updater to check for a new version with its own window; none: nothing
    // happens.
    std::function<void()> checkForUpdates;
  };

  static inline const std::string kHasCompletedOnboardingKey = "hasCompletedOnboardingV1";
  static inline const std::string kOnboardingTitle = "Welcome to Lumora 2";
  // Activations younger than this count as caused by the Dock click.
  static constexpr runtime::Duration kClickToHideActivationWindow = std::chrono::milliseconds(150);
  // Lets the system report the activation a click causes before the click is judged.
  static constexpr runtime::Duration kClickDecisionDelay = std::chrono::milliseconds(80);
  // Between restoring the hidden applications and activating the clicked one again.
  static constexpr runtime::Duration kRestoreReactivationDelay = std::chrono::milliseconds(100);

  static std::shared_ptr<AppDelegate> create(Environment environment);
  AppDelegate(Passkey, Environment environment);
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // --- Platform callbacks ---
  void applicationDidFinishLaunching();
  void applicationDidBecomeActive();
  void applicationWillTerminate();

  // --- Status-menu actions ---
  void statusBarClicked();
  void showAboutPanel();
  void openSettings();
  void openFeedbackPage();
  void openMoreByBrightwell();
  void checkForUpdatesFromMenu();
  void openAccessibilitySettings();
  void openScreenRecordingSettings();
  // The menu's "Quit Lumora 2": shutdown, then the main loop ends.
  void terminate();

  void showOnboarding();

  // --- State, for snapshots and tests ---
  bool didBootstrapApp() const { return didBootstrapApp_; }
  PermissionsManager& permissions() const { return *permissions_; }
  DockMonitor* dockMonitor() const { return dockMonitor_.get(); }
  PreviewPanelController* previewController() const { return previewController_.get(); }
  OwnWindow* onboardingWindow() const { return onboardingWindow_.get(); }
  // None until the settings window is first opened.
  const SettingsWindowController* settingsWindowController() const { return settingsWindowController_.get(); }
  OnboardingCoordinator* onboardingCoordinator() const { return onboardingCoordinator_.get(); }
  bool isTerminated() const { return terminated_; }

 private:
  void setupStatusItem();
  void observeOnboardingRequests();
  void observeApplicationActivation();
  void bootstrapApp();
  void setupDockMonitor();
  PreviewPanelController::Environment previewEnvironment();
  void startWorkspaceActivationObserver();
  void followDockRelaunches();
  void restartDockMonitoring();
  void handleAppHover(platform::RunningApplicationPtr app);
  void handleStageGroupHover(StageManagerHoverDetector::Group group);
  void handleHoverEnded();
  void handleDockIconClick(const std::optional<DockMonitor::DockClickContext>& context);
  void hideOthers(const platform::RunningApplicationPtr& app);
  void decideClickToHide(const DockMonitor::DockClickContext& context);
  void hideAllAppsExcept(platform::Pid pid);
  void restoreHideOthersTracked();
  void completeOnboarding();
  void onboardingWindowWillClose(OwnWindow* window);
  // After onboarding ends with Accessibility granted: the key, then a restart of Dock monitoring
  // or the bootstrap.
  void finishOnboarding();
  void cancelHoverTask();
  // The action on the delegate while it lives; nothing once it is gone.
  std::function<void()> weakAction(void (AppDelegate::*action)());
  // Runs `work` on the delegate in a new main-thread task, on a later turn of the main loop.
  void onMainLater(std::function<void(AppDelegate&)> work);

  // The engine outlives the delegate: it comes from the composition root.
  static runtime::Task<void> appHoverTask(std::weak_ptr<AppDelegate> weak, vitrail::Vitrail& engine,
                                          platform::RunningApplicationPtr app);
  static runtime::Task<void> stageGroupHoverTask(std::weak_ptr<AppDelegate> weak, vitrail::Vitrail& engine,
                                                 StageManagerHoverDetector::Group group);
  static runtime::Task<void> clickToHideTask(std::weak_ptr<AppDelegate> weak, DockMonitor::DockClickContext context);
  static runtime::Task<void> reactivateAfterRestoreTask(platform::RunningApplicationPtr app);

  Environment env_;
  std::shared_ptr<platform::StatusItem> statusItem_;
  std::shared_ptr<DockMonitor> dockMonitor_;
  std::shared_ptr<PreviewPanelController> previewController_;
  std::shared_ptr<ThumbnailGenerator> thumbnailGenerator_;
  runtime::TaskHandle<void> hoverTask_;
  // None: the distant past (no activation reported yet).
  std::optional<runtime::WallTime> lastActivationTime_;
  platform::Pid lastActivatedPID_ = 0;
  platform::Pid hideOthersFocusedPID_ = 0;
  std::set<platform::Pid> hideOthersHiddenPIDs_;
  std::shared_ptr<platform::NotificationToken> workspaceActivationObserver_;
  std::shared_ptr<platform::NotificationToken> dockLaunchObserver_;
  std::shared_ptr<platform::NotificationToken> onboardingRequestObserver_;
  std::shared_ptr<platform::NotificationToken> becameActiveObserver_;
  std::shared_ptr<PermissionsManager> permissions_;
  std::shared_ptr<OnboardingCoordinator> onboardingCoordinator_;
  std::unique_ptr<OwnWindow> onboardingWindow_;
  std::unique_ptr<SettingsWindowController> settingsWindowController_;
  std::unique_ptr<OwnWindow> aboutWindow_;
  bool didBootstrapApp_ = false;
  bool terminated_ = false;
};

}  // namespace lumora::app
