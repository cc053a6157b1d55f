/*
 * Launch adds the status item and observers, then either bootstraps at once when Accessibility is
 * granted or shows onboarding. When onboarding finishes, it either bootstraps or restarts Dock
 * monitoring. Dock monitor callbacks are not acted on where they fire: they are re-posted through
 * onMainLater. There, each hover handler cancels the single hoverTask_ before spawning a task that
 * loads windows and then shows or hides the preview panel. A Dock click either hides an
 * already-active application after a short delay, or toggles a hide-others set recorded in
 * hideOthersHiddenPIDs_. Callbacks, tasks and observers hold the delegate weakly, so work that
 * comes due after it is destroyed does nothing.
 */
#include "app/shell/lifecycle/app_delegate.h"

#include <chrono>
#include <cstdio>

#include <QWidget>

#include "app/activation/window_activation.h"
#include "app/diagnostics/diagnostic_output.h"
#include "app/preview/thumbnails/thumbnail_generator.h"
#include "app/settings/app_settings.h"
#include "app/shell/lifecycle/about_panel.h"
#include "app/shell/lifecycle/maker_site.h"
#include "app/shell/lifecycle/status_menu.h"
#include "app/shell/onboarding/onboarding_request.h"
#include "app/shell/onboarding/onboarding_view.h"
#include "app/shell/settings_window/settings_window_controller.h"
#include "engine/facade/vitrail.h"
#include "engine/permissions/system_permissions.h"
#include "platform/notified_application.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/sleep.h"

namespace lumora::app {
namespace {

const char* flagText(bool flag) { return flag ? "true" : "false"; }

// The options value handed unchanged to activate() by hide-others and by the re-activation after a
// restore.
constexpr std::uint32_t kActivateIgnoringOtherApps = 2;

// The platform's distant past (the first instant of year 1 in the Julian calendar) lies this far
// before the Unix epoch; it is out of reach of the clock's time points, so it is counted in seconds.
constexpr double kDistantPastBeforeEpoch = 62135769600.0;

// Seconds from then to now. With no activation recorded, this is the distance from the distant
// past: more than 6e10 seconds, so the 150 ms test in decideClickToHide can never pass. Example:
// then 10.00 s and now 10.12 s give 0.12.
double secondsSince(const std::optional<runtime::WallTime>& then, runtime::WallTime now) {
  if (then) return std::chrono::duration<double>(now - *then).count();
  return std::chrono::duration<double>(now.time_since_epoch()).count() + kDistantPastBeforeEpoch;
}

// Drops objects on a later turn of the main loop, so that one whose own callback ended it is not
// destroyed while that callback still runs.
template <class... Objects>
void releaseLater(Objects&&... objects) {
  // The objects are moved into one shared tuple. After this function returns, the posted closure
  // holds the only reference, so resetting it destroys them together.
  auto bundle = std::make_shared<std::tuple<std::decay_t<Objects>...>>(std::forward<Objects>(objects)...);
  runtime::current().main().post([bundle]() mutable { bundle.reset(); });
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Environment environment) {
  // The private passkey limits construction to create(), so every delegate is owned by a
  // shared_ptr and weak_from_this() works in every callback.
  return std::make_shared<AppDelegate>(Passkey{}, std::move(environment));
}

AppDelegate::AppDelegate(Passkey, Environment environment)
    : env_(std::move(environment)), permissions_(PermissionsManager::create()) {}

// Each token is removed from the center that registered it: the default center for onboarding
// requests and activation, the workspace center for activations and Dock launches. Tokens already
// reset by applicationWillTerminate are skipped.
AppDelegate::~AppDelegate() {
  auto& platform = platform::current();
  for (auto* token : {&onboardingRequestObserver_, &becameActiveObserver_}) {
    if (*token) platform.defaultCenter().removeObserver(*token);
  }
  for (auto* token : {&workspaceActivationObserver_, &dockLaunchObserver_}) {
    if (*token) platform.workspace().notificationCenter().removeObserver(*token);
  }
  if (statusItem_) platform.ownApplication().removeStatusItem(statusItem_);
  permissions_->stopMonitoring();
}

// --- Launch ---

void AppDelegate::applicationDidFinishLaunching() {
  auto& platform = platform::current();
  platform.ownApplication().setActivationPolicy(platform::ActivationPolicy::accessory);
  setupStatusItem();
  observeOnboardingRequests();
  observeApplicationActivation();
  permissions_->startMonitoring();
  // Only Accessibility decides the gate; Screen Recording is merely logged. When Accessibility is
  // granted, the completed-onboarding key is written even though the walkthrough never appeared.
  const bool accessibility = permissions_->accessibilityGranted();
  writeDiagnostic(std::string("[Onboarding gate] AX=") + flagText(accessibility) +
                  " SR=" + flagText(permissions_->screenRecordingGranted()) + " → " +
                  (accessibility ? "bootstrap" : "showOnboarding"));
  if (accessibility) {
    platform.userDefaults().set(kHasCompletedOnboardingKey, true);
    bootstrapApp();
  } else {
    showOnboarding();
  }
}

void AppDelegate::setupStatusItem() {
  statusItem_ = platform::current().ownApplication().addStatusItem();
  // With no status item there is no menu to open, but the rest of launch still runs.
  if (!statusItem_) return;
  statusItem_->setButtonImage("dock.rectangle", "Lumora 2");
  statusItem_->setAction([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->statusBarClicked();
  });
}

void AppDelegate::observeOnboardingRequests() {
  onboardingRequestObserver_ = platform::current().defaultCenter().addObserver(
      kRequestShowOnboarding, &runtime::current().main(),
      [weak = weak_from_this()](const platform::Notification&) {
        // The request is not handled inside the notification callback; showOnboarding runs on a
        // later main-loop turn.
        if (auto self = weak.lock()) self->onMainLater([](AppDelegate& delegate) { delegate.showOnboarding(); });
      });
}

// The platform tells the delegate that the application became active.
void AppDelegate::observeApplicationActivation() {
  becameActiveObserver_ = platform::current().defaultCenter().addObserver(
      platform::notification::kApplicationDidBecomeActive, &runtime::current().main(),
      [weak = weak_from_this()](const platform::Notification&) {
        if (auto self = weak.lock()) self->applicationDidBecomeActive();
      });
}

void AppDelegate::applicationDidBecomeActive() {
  // Only matters while onboarding is open. Becoming active lifts the onboarding window back to
  // floating level and to the front, even if a coordinator hook had lowered it to normal.
  if (!onboardingWindow_) return;
  onboardingWindow_->setLevel(WindowLevel::floating);
  onboardingWindow_->makeKeyAndOrderFront();
  platform::current().ownApplication().activateIgnoringOtherApps();
}

// --- Bootstrap ---

void AppDelegate::bootstrapApp() {
  // finishOnboarding can arrive here too, and a second run would start tracking, observers and a
  // Dock monitor again, so the flag stops it.
  if (didBootstrapApp_) return;
  didBootstrapApp_ = true;
  // Tracking is ended again by applicationWillTerminate.
  env_.engine.beginTracking();
  startWorkspaceActivationObserver();
  setupDockMonitor();
  followDockRelaunches();
}

void AppDelegate::restartDockMonitoring() {
  // Before bootstrap there is no monitor to restart. Stopping, locating and starting again
  // rebuilds the event monitors around the Dock process that locateDock finds now.
  if (!dockMonitor_) return;
  dockMonitor_->stopEventMonitors();
  dockMonitor_->locateDock();
  dockMonitor_->startEventMonitors();
}

// The Dock monitor keeps to the Dock process it found; a Dock that starts again (a dock or taskbar
// restarted by its user or its session) is followed anew.
void AppDelegate::followDockRelaunches() {
  dockLaunchObserver_ = platform::current().workspace().notificationCenter().addObserver(
      platform::notification::kDidLaunchApplication, &runtime::current().main(),
      [weak = weak_from_this()](const platform::Notification& notification) {
        auto self = weak.lock();
        const auto app = platform::applicationOf(notification);
        // Only a Dock launch counts, and only once a monitor exists.
        if (!self || !app || !self->dockMonitor_ || app->bundleIdentifier() != DockMonitor::kDockBundleID) return;
        // A launch whose pid the monitor already follows needs no restart.
        if (self->dockMonitor_->dockPID() == app->processIdentifier()) return;
        writeDiagnostic("[DockMonitor] The Dock started again (pid " + std::to_string(app->processIdentifier()) +
                        "); hovering follows it.");
        self->restartDockMonitoring();
      });
}

void AppDelegate::setupDockMonitor() {
  // The controller is created before the callbacks below, which reach it through the delegate.
  previewController_ = PreviewPanelController::create(previewEnvironment());
  dockMonitor_ = std::make_shared<DockMonitor>();
  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  // Each monitor callback only schedules its handler for a later main-loop turn through
  // onMainLater. The first argument of the hover callback is not used.
  dockMonitor_->onAppHovered = [weak](std::optional<std::string>, platform::RunningApplicationPtr app) {
    if (auto self = weak.lock()) self->onMainLater([app](AppDelegate& d) { d.handleAppHover(app); });
  };
  dockMonitor_->onHoverEnded = [weak] {
    if (auto self = weak.lock()) self->onMainLater([](AppDelegate& d) { d.handleHoverEnded(); });
  };
  dockMonitor_->onStageGroupHovered = [weak](StageManagerHoverDetector::Group group) {
    if (auto self = weak.lock()) self->onMainLater([group](AppDelegate& d) { d.handleStageGroupHover(group); });
  };
  dockMonitor_->onDockIconClicked = [weak](std::optional<DockMonitor::DockClickContext> context) {
    if (auto self = weak.lock()) self->onMainLater([context](AppDelegate& d) { d.handleDockIconClick(context); });
  };
  // A permission error becomes the same notification that observeOnboardingRequests listens for,
  // so it ends in showOnboarding.
  dockMonitor_->onPermissionError = [weak] {
    if (auto self = weak.lock()) {
      self->onMainLater([](AppDelegate&) {
        platform::current().defaultCenter().post(platform::Notification{kRequestShowOnboarding, {}});
      });
    }
  };
  // Choosing a window in the panel resets the monitor's hover state.
  previewController_->onWindowSelected = [weak] {
    auto self = weak.lock();
    if (self && self->dockMonitor_) self->dockMonitor_->resetHoverState();
  };
  // Called synchronously by the monitor. It answers false once the delegate, controller or monitor
  // is gone.
  dockMonitor_->isMouseOverPanel = [weak](platform::Point point) {
    auto self = weak.lock();
    return self && self->previewController_ && self->dockMonitor_ && self->previewController_->containsPoint(point);
  };
  // All callbacks are installed before the monitors start, so no event reaches an unset handler.
  dockMonitor_->locateDock();
  dockMonitor_->startEventMonitors();
}

// The panel's images come from the delegate's thumbnail generator over its engine, its windows
// from the window list and a card click goes to the window activation.
PreviewPanelController::Environment AppDelegate::previewEnvironment() {
  // The generator is made once, on first use, and kept; both thumbnail closures share it.
  if (!thumbnailGenerator_) thumbnailGenerator_ = ThumbnailGenerator::create(env_.engine, AppSettings::shared());
  ThumbnailSource thumbnails{
      [generator = thumbnailGenerator_](WindowInfo window) { return generator->loadThumbnail(std::move(window)); },
      [generator = thumbnailGenerator_](platform::Image image, std::uint32_t windowID) {
        return generator->filterDistorted(std::move(image), windowID);
      }};
  return {env_.windows,
          env_.engine,
          AppSettings::shared(),
          std::move(thumbnails),
          [&engine = env_.engine](platform::RunningApplicationPtr app) { return loadWindows(engine, std::move(app)); },
          [](const WindowInfo& window, platform::RunningApplicationPtr app) { activateWindow(window, std::move(app)); }};
}

void AppDelegate::startWorkspaceActivationObserver() {
  workspaceActivationObserver_ = platform::current().workspace().notificationCenter().addObserver(
      platform::notification::kDidActivateApplication, &runtime::current().main(),
      [weak = weak_from_this()](const platform::Notification& notification) {
        auto self = weak.lock();
        const auto app = platform::applicationOf(notification);
        if (!self || !app) return;
        // decideClickToHide compares each click against this time and pid.
        self->lastActivationTime_ = runtime::current().clock().wallNow();
        self->lastActivatedPID_ = app->processIdentifier();
        writeDiagnostic("[DockClick] workspace activated " + app->localizedName().value_or("?") +
                        " pid=" + std::to_string(app->processIdentifier()));
      });
}

void AppDelegate::onMainLater(std::function<void(AppDelegate&)> work) {
  // The work runs only if the delegate still exists when its turn comes.
  runtime::current().main().post([weak = weak_from_this(), work = std::move(work)] {
    if (auto self = weak.lock()) work(*self);
  });
}

// --- The hover pipeline: at most one live hover task ---

void AppDelegate::cancelHoverTask() {
  // Cancelled, then replaced by an empty handle, so at most one hover task is ever tracked.
  hoverTask_.cancel();
  hoverTask_ = {};
}

void AppDelegate::handleAppHover(platform::RunningApplicationPtr app) {
  // Every hover replaces the task in flight. A null application hides the panel at once, with no
  // task.
  cancelHoverTask();
  if (!app) {
    previewController_->hidePanel();
    return;
  }
  // The task is static and holds the delegate only weakly, so a destroyed delegate does not keep
  // it from finishing quietly.
  hoverTask_ = runtime::spawn(runtime::current().main(), appHoverTask(weak_from_this(), env_.engine, std::move(app)));
}

runtime::Task<void> AppDelegate::appHoverTask(std::weak_ptr<AppDelegate> weak, vitrail::Vitrail& engine,
                                              platform::RunningApplicationPtr app) {
  std::vector<WindowInfo> windows = co_await loadWindows(engine, app);
  // The check comes after the await: a newer hover or a hover end may have cancelled this task
  // while windows loaded, and its stale result must not reach the panel.
  if (runtime::isCancelled()) co_return;
  auto self = weak.lock();
  if (!self || !self->previewController_) co_return;
  // An empty window list hides the panel rather than showing an empty one. Unlike the Stage group
  // path, no frame is passed.
  if (windows.empty()) {
    self->previewController_->hidePanel();
  } else {
    self->previewController_->showPreview(std::move(app), std::move(windows), std::nullopt);
  }
}

void AppDelegate::handleStageGroupHover(StageManagerHoverDetector::Group group) {
  cancelHoverTask();
  hoverTask_ =
      runtime::spawn(runtime::current().main(), stageGroupHoverTask(weak_from_this(), env_.engine, std::move(group)));
}

runtime::Task<void> AppDelegate::stageGroupHoverTask(std::weak_ptr<AppDelegate> weak, vitrail::Vitrail& engine,
                                                     StageManagerHoverDetector::Group group) {
  // The group's application and windows are resolved from its window ids. A null application or no
  // windows hides the panel.
  auto [app, windows] = co_await loadStageGroupWindows(engine, group.windowIDs);
  if (runtime::isCancelled()) co_return;
  auto self = weak.lock();
  if (!self || !self->previewController_) co_return;
  if (!app || windows.empty()) {
    self->previewController_->hidePanel();
  } else {
    self->previewController_->showPreview(std::move(app), std::move(windows), group.frame);
  }
}

void AppDelegate::handleHoverEnded() {
  cancelHoverTask();
  if (previewController_) previewController_->hidePanel();
}

// --- Dock clicks ---

// Every click ends the hover: the panel goes before the Dock acts on the click.
void AppDelegate::handleDockIconClick(const std::optional<DockMonitor::DockClickContext>& context) {
  cancelHoverTask();
  if (previewController_) previewController_->hidePanel();
  // A click that names no application ends here, after the panel is hidden.
  if (!context || !context->app) return;
  const std::string name = context->app->localizedName().value_or("?");
  const AppSettings& settings = AppSettings::shared();
  if (!settings.clickToHideEnabled()) {
    writeDiagnostic("[DockClick] handler: clickToHide OFF, no action. app=" + name);
    return;
  }
  // The Dock answers a right-button press with the icon's menu; hiding the application under
  // that menu would take it away from the user.
  if (context->secondaryButton) {
    writeDiagnostic("[DockClick] handler: secondary click, no action. app=" + name);
    return;
  }
  // Option-click with hide-others enabled takes precedence over plain click-to-hide and acts at
  // once, with no decision delay.
  if ((context->modifiers & platform::modifier::kOption) != 0 && settings.optionClickHideOthers()) {
    hideOthers(context->app);
    return;
  }
  // The decision waits kClickDecisionDelay so that the activation caused by the click can be
  // recorded first. The task is not stored in hoverTask_, so later hovers do not cancel it.
  runtime::spawn(runtime::current().main(), clickToHideTask(weak_from_this(), *context));
}

runtime::Task<void> AppDelegate::clickToHideTask(std::weak_ptr<AppDelegate> weak, DockMonitor::DockClickContext context) {
  const bool slept = co_await runtime::sleepFor(kClickDecisionDelay);
  // A sleep that reports false ends the task without deciding anything.
  if (!slept) co_return;
  if (runtime::isCancelled()) co_return;
  if (auto self = weak.lock()) self->decideClickToHide(context);
}

void AppDelegate::decideClickToHide(const DockMonitor::DockClickContext& context) {
  const platform::RunningApplicationPtr& app = context.app;
  const std::string name = app->localizedName().value_or("?");
  const platform::Pid pid = app->processIdentifier();
  // Example: this pid was activated 50 ms before the 80 ms decision point, so since is about 0.05,
  // below 0.15, and the click counts as the one that brought the application forward. Another pid,
  // or an activation 200 ms earlier, lets a visible application be hidden.
  const double since = secondsSince(lastActivationTime_, runtime::current().clock().wallNow());
  const bool recentlyActivated =
      since < std::chrono::duration<double>(kClickToHideActivationWindow).count() && lastActivatedPID_ == pid;
  char sinceText[64];
  // Milliseconds rounded for the log only. With no activation recorded, this is an enormous
  // number.
  std::snprintf(sinceText, sizeof sinceText, "%.0f", since * 1000);
  writeDiagnostic("[DockClick] handler: app=" + name + " pid=" + std::to_string(pid) +
                  " ctx.wasActive=" + flagText(context.wasActive) + " ctx.wasHidden=" + flagText(context.wasHidden) +
                  " recentlyActivated=" + flagText(recentlyActivated) + " sinceActivation=" + sinceText +
                  "ms lastActivatedPID=" + std::to_string(lastActivatedPID_));
  // Three outcomes: just activated, so skip; visible, so hide; already hidden, so skip.
  if (recentlyActivated) {
    writeDiagnostic("[DockClick] handler: SKIP " + name + " — macOS just activated it");
  } else if (!app->isHidden()) {
    writeDiagnostic("[DockClick] handler: HIDE " + name + " — was already active");
    app->hide();
  } else {
    writeDiagnostic("[DockClick] handler: SKIP " + name + " — currently hidden");
  }
}

void AppDelegate::hideOthers(const platform::RunningApplicationPtr& app) {
  const std::string name = app->localizedName().value_or("?");
  const platform::Pid pid = app->processIdentifier();
  // A second option-click on the focused application toggles back: the others are restored, it
  // stays shown and it is activated again after kRestoreReactivationDelay.
  if (pid == hideOthersFocusedPID_ && !hideOthersHiddenPIDs_.empty()) {
    writeDiagnostic("[DockClick] handler: ⌥+click (toggle) → RESTORE previously hidden");
    restoreHideOthersTracked();
    app->unhide();
    runtime::spawn(runtime::current().main(), reactivateAfterRestoreTask(app));
    return;
  }
  // Switching to another application first restores the previous set, so the set only ever holds
  // applications hidden for the current focus.
  if (!hideOthersHiddenPIDs_.empty()) {
    writeDiagnostic("[DockClick] handler: ⌥+click switch → restore prev hidden first");
    restoreHideOthersTracked();
  }
  writeDiagnostic("[DockClick] handler: ⌥+click → HIDE OTHERS (keep " + name + ")");
  // hideAllAppsExcept clears and refills the set. The focused pid is recorded only after that,
  // then the kept application is shown and activated.
  hideAllAppsExcept(pid);
  hideOthersFocusedPID_ = pid;
  app->unhide();
  app->activate(kActivateIgnoringOtherApps);
}

runtime::Task<void> AppDelegate::reactivateAfterRestoreTask(platform::RunningApplicationPtr app) {
  const bool slept = co_await runtime::sleepFor(kRestoreReactivationDelay);
  if (!slept) co_return;
  app->activate(kActivateIgnoringOtherApps);
  writeDiagnostic("[DockClick] handler: re-activated " + app->localizedName().value_or("?") + " after restore delay");
}

void AppDelegate::hideAllAppsExcept(platform::Pid pid) {
  hideOthersHiddenPIDs_.clear();
  const platform::Pid ownPid = platform::current().ownApplication().processIdentifier();
  for (const auto& other : platform::current().workspace().runningApplications()) {
    const platform::Pid otherPid = other->processIdentifier();
    // Only visible regular applications are hidden and recorded. Ones already hidden are left out,
    // so a later restore never unhides something the user hid.
    if (otherPid == pid || other->activationPolicy() != platform::ActivationPolicy::regular || other->isHidden()) continue;
    if (otherPid == ownPid) continue;
    other->hide();
    hideOthersHiddenPIDs_.insert(otherPid);
  }
  writeDiagnostic("[DockClick] hideAllAppsExcept: hid " + std::to_string(hideOthersHiddenPIDs_.size()) +
                  " app(s) — tracked for restore");
}

// Applications that quit meanwhile, or that the user brought back already, are passed over.
void AppDelegate::restoreHideOthersTracked() {
  std::size_t restored = 0;
  for (const platform::Pid pid : hideOthersHiddenPIDs_) {
    const auto app = platform::current().workspace().runningApplication(pid);
    if (app && app->isHidden()) {
      app->unhide();
      ++restored;
    }
  }
  writeDiagnostic("[DockClick] restoreHideOthersTracked: restored " + std::to_string(restored) + " of " +
                  std::to_string(hideOthersHiddenPIDs_.size()) + " tracked app(s)");
  // The set and focused pid are cleared whatever was restored, so the next option-click starts
  // afresh.
  hideOthersHiddenPIDs_.clear();
  hideOthersFocusedPID_ = 0;
}

// --- Onboarding ---

void AppDelegate::showOnboarding() {
  auto& ownApplication = platform::current().ownApplication();
  // A second request only brings the existing window forward, so there is never more than one
  // coordinator and window.
  if (onboardingWindow_) {
    ownApplication.activateIgnoringOtherApps();
    onboardingWindow_->makeKeyAndOrderFront();
    onboardingWindow_->orderFrontRegardless();
    return;
  }
  const std::weak_ptr<AppDelegate> weak = weak_from_this();
  // The completion callback holds the delegate weakly and leads to completeOnboarding.
  onboardingCoordinator_ = std::make_shared<OnboardingCoordinator>(permissions_, [weak] {
    if (auto self = weak.lock()) self->completeOnboarding();
  });
  auto view = std::make_unique<OnboardingView>(onboardingCoordinator_);
  onboardingWindow_ = env_.windows.makeWindow(std::move(view), OwnWindowStyle{QString::fromStdString(kOnboardingTitle), true, true});
  onboardingWindow_->setLevel(WindowLevel::floating);
  onboardingWindow_->center();
  // The raw window pointer lets the first two hooks check that this is still the current
  // onboarding window. Hooks from a released window do nothing, but the terminate hook has no such
  // check.
  OwnWindow* window = onboardingWindow_.get();
  onboardingCoordinator_->setWindow(OnboardingCoordinator::WindowHooks{
      [weak, window] {
        auto self = weak.lock();
        if (self && self->onboardingWindow_.get() == window) window->setLevel(WindowLevel::normal);
      },
      [weak, window] {
        auto self = weak.lock();
        if (!self || self->onboardingWindow_.get() != window) return;
        window->setLevel(WindowLevel::floating);
        window->makeKeyAndOrderFront();
        platform::current().ownApplication().activateIgnoringOtherApps();
      },
      [weak] {
        if (auto self = weak.lock()) self->terminate();
      }});
  // onboardingWindowWillClose decides, on a later turn, whether this close still concerns the
  // current window.
  window->onWillClose = [weak, window] {
    if (auto self = weak.lock()) self->onboardingWindowWillClose(window);
  };
  ownApplication.activateIgnoringOtherApps();
  window->makeKeyAndOrderFront();
  window->orderFrontRegardless();
}

void AppDelegate::completeOnboarding() {
  if (onboardingWindow_) onboardingWindow_->close();
  // Both are released on a later turn because this runs inside the coordinator's own callback.
  // Moving them out empties the members first, so the will-close raised by close() above no longer
  // matches.
  releaseLater(std::move(onboardingWindow_), std::move(onboardingCoordinator_));
  finishOnboarding();
}

// The user closed the window: only the window that is still the onboarding window counts (one
// closed by completeOnboarding is no longer it when this runs).
void AppDelegate::onboardingWindowWillClose(OwnWindow* window) {
  onMainLater([window](AppDelegate& self) {
    if (!self.onboardingWindow_ || self.onboardingWindow_.get() != window) return;
    releaseLater(std::move(self.onboardingWindow_), std::move(self.onboardingCoordinator_));
    // Closed without Accessibility: the window goes away but nothing bootstraps, and a later
    // onboarding request can show it again.
    if (!self.permissions_->accessibilityGranted()) return;
    self.finishOnboarding();
  });
}

void AppDelegate::finishOnboarding() {
  platform::current().userDefaults().set(kHasCompletedOnboardingKey, true);
  // If launch already bootstrapped, only the Dock monitoring is restarted.
  if (didBootstrapApp_) {
    restartDockMonitoring();
  } else {
    bootstrapApp();
  }
}

// --- Status menu ---

std::function<void()> AppDelegate::weakAction(void (AppDelegate::*action)()) {
  // The member pointer is called on the locked delegate, so the menu's closures never keep it
  // alive.
  return [weak = weak_from_this(), action] {
    if (auto self = weak.lock()) ((*self).*action)();
  };
}

void AppDelegate::statusBarClicked() {
  if (!statusItem_) return;
  // The menu is rebuilt on every click so that it shows the current permission state.
  const auto on = [this](void (AppDelegate::*action)()) { return weakAction(action); };
  StatusMenuActions actions{on(&AppDelegate::openAccessibilitySettings), on(&AppDelegate::openScreenRecordingSettings),
                            on(&AppDelegate::showAboutPanel),           on(&AppDelegate::openSettings),
                            on(&AppDelegate::openFeedbackPage),         on(&AppDelegate::checkForUpdatesFromMenu),
                            on(&AppDelegate::openMoreByBrightwell),     on(&AppDelegate::terminate)};
  statusItem_->popUpMenu(
      buildStatusMenu(permissions_->accessibilityGranted(), permissions_->screenRecordingGranted(), actions));
}

// Made on first use and kept, as the standard panel is; shown centred the first time.
void AppDelegate::showAboutPanel() {
  platform::current().ownApplication().activateIgnoringOtherApps();
  if (!aboutWindow_) {
    aboutWindow_ = env_.windows.makeWindow(std::make_unique<AboutPanel>(), OwnWindowStyle{AboutPanel::kTitle, true, true});
    aboutWindow_->center();
  }
  aboutWindow_->makeKeyAndOrderFront();
}

void AppDelegate::openSettings() {
  platform::current().ownApplication().activateIgnoringOtherApps();
  // Created once; later calls only show the same window again.
  if (!settingsWindowController_) {
    settingsWindowController_ = std::make_unique<SettingsWindowController>(
        env_.windows,
        SettingsWindowInputs{AppSettings::shared(), permissions_, weakAction(&AppDelegate::openAccessibilitySettings),
                             weakAction(&AppDelegate::checkForUpdatesFromMenu)});
  }
  settingsWindowController_->show();
}

void AppDelegate::openFeedbackPage() {
  platform::current().workspace().openURL(std::string(kMakerSite) + kMakerContactPath);
}

void AppDelegate::openMoreByBrightwell() { platform::current().workspace().openURL(std::string(kMakerSite) + "/"); }

void AppDelegate::checkForUpdatesFromMenu() {
  // Without an updater, the menu item does nothing.
  if (env_.checkForUpdates) env_.checkForUpdates();
}

void AppDelegate::openAccessibilitySettings() {
  platform::current().workspace().openURL(
      vitrail::SystemPermissions::settingsPageURL(vitrail::SystemPermissions::PermissionType::accessibility));
}

void AppDelegate::openScreenRecordingSettings() { permissions_->openScreenRecordingPane(); }

// --- Shutdown ---

void AppDelegate::terminate() {
  // A second quit, from the menu or an onboarding hook, does nothing.
  if (terminated_) return;
  terminated_ = true;
  // Shutdown finishes before the main loop is asked to exit.
  applicationWillTerminate();
  if (env_.exitMainLoop) env_.exitMainLoop();
}

void AppDelegate::applicationWillTerminate() {
  env_.engine.endTracking();
  if (dockMonitor_) dockMonitor_->stopEventMonitors();
  // Tokens are reset after removal so the destructor does not remove them a second time.
  for (auto* token : {&workspaceActivationObserver_, &dockLaunchObserver_}) {
    if (!*token) continue;
    platform::current().workspace().notificationCenter().removeObserver(*token);
    token->reset();
  }
}

}  // namespace lumora::app
