#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/badges/badge_poller.h"
#include "engine/badges/dock_badge_store.h"
#include "engine/facade/app_window_state.h"
#include "engine/model/captured_window.h"
#include "engine/model/identifiers.h"
#include "engine/model/window_event.h"
#include "engine/permissions/permission_state.h"
#include "engine/process_watcher/process_event.h"
#include "engine/tracker/window_tracker.h"
#include "platform/workspace.h"
#include "runtime/executor.h"
#include "runtime/subject.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace vitrail {

// The engine's entry point for the application. Owns the window tracker and the Dock badge store,
// answers queries over the tracker's window store, passes the tracker's window and process events
// on, and keeps on the main thread what a user interface observes: the frontmost application, the
// tracked applications, the applications being launched, and on request one AppWindowState per
// process whose counters move whenever that process's windows or badge change.
//
// Threading: made, used and destroyed on the main thread of the runtime and platform current at
// its creation. Its observable state changes only there: process events arrive there, window
// events are received there, launch timeouts and quit monitoring run there. The asynchronous
// queries read only the thread-safe stores, so they may be awaited from any task. Subscriptions,
// timers and tasks hold the facade weakly and do nothing once it is gone.
class Vitrail : public std::enable_shared_from_this<Vitrail> {
 public:
  // Which observable value changed; sent on `changes()` on the main thread after the new value
  // is in place. Values are compared by process first: the same frontmost process, or the same
  // processes in the same order, reported again is no change, whichever objects stand for them.
  enum class Change { frontmostApplication, trackedApplications, launchingApplications };

  // A sink for the engine's log entries: the level's label ("DEBUG", "INFO", "WARN", "ERROR"),
  // the message and the details.
  using LogHandler =
      std::function<void(std::string_view label, std::string_view message, std::optional<std::string_view> details)>;

  static constexpr lumora::runtime::Duration kLaunchTimeout = lumora::runtime::seconds(30);
  static constexpr lumora::runtime::Duration kQuitPollInterval = lumora::runtime::seconds(0.2);

  // The application's instance, made on first use; it lives for the whole process.
  static Vitrail& shared();
  // An instance of its own (for tests) on the current runtime and platform. Not tracking yet.
  static std::shared_ptr<Vitrail> create();
  ~Vitrail();
  Vitrail(const Vitrail&) = delete;
  Vitrail& operator=(const Vitrail&) = delete;

  // --- Settings ---
  // The engine's logging, off at first.
  bool logging() const;
  void setLogging(bool enabled);
  // An empty function removes the handler; entries then go to the system log.
  void setLogHandler(LogHandler handler);
  // While on, the engine never captures a window image nor prompts for a permission.
  bool headless() const { return tracker_->headless(); }
  void setHeadless(bool headless);
  // Seconds a captured preview stays fresh.
  double previewCacheDuration() const;
  void setPreviewCacheDuration(double seconds);
  // Processes whose windows the engine does not take into its store.
  std::unordered_set<Pid> ignoredPIDs() const;
  void setIgnoredPIDs(std::unordered_set<Pid> pids);
  PermissionState permissionStatus() const;

  // --- Events and observable state ---
  // Every window event, sent from whichever engine context made the change.
  lumora::runtime::Subject<WindowEvent>& events() { return tracker_->events(); }
  // Launches, terminations, activations and Space changes, sent on the main thread.
  lumora::runtime::Subject<ProcessEvent>& processEvents() { return tracker_->processEvents(); }
  const lumora::platform::RunningApplicationPtr& frontmostApplication() const { return frontmostApplication_; }
  const std::vector<lumora::platform::RunningApplicationPtr>& trackedApplications() const {
    return trackedApplications_;
  }
  // Announced as launching and not yet seen with a window; each leaves after kLaunchTimeout at
  // the latest.
  const std::vector<lumora::platform::RunningApplicationPtr>& launchingApplications() const {
    return launchingApplications_;
  }
  lumora::runtime::Subject<Change>& changes() { return changes_; }
  WindowTracker& tracker() { return *tracker_; }
  bool isBadgePolling() const { return badgePoller_->isPolling(); }

  // --- Tracking ---
  void beginTracking();
  // Stops badge polling first, then tracking.
  void endTracking();

  // --- Queries; each reads the store when awaited ---
  // Most recently interacted with first.
  lumora::runtime::Task<std::vector<CapturedWindow>> allWindows() const;
  lumora::runtime::Task<std::vector<CapturedWindow>> windows(std::string bundleID) const;
  lumora::runtime::Task<std::vector<CapturedWindow>> windows(
      const lumora::platform::RunningApplicationPtr& application) const;
  lumora::runtime::Task<std::vector<CapturedWindow>> windows(Pid pid) const;
  lumora::runtime::Task<std::optional<CapturedWindow>> window(WindowID windowID) const;

  // --- Actions ---
  // Presses the window's close button; on success the window leaves the store for good and
  // windowDisappeared is sent. A failed close is rethrown.
  lumora::runtime::Task<void> closeWindow(CapturedWindow window);
  // Asks the window's application to quit (forcibly when `force`) and watches it on the main
  // thread every kQuitPollInterval until `timeoutSeconds` have passed: once it has ended, every
  // trace of it leaves the facade and the store; an application still running at the deadline is
  // logged ("App ignored quit request") and left alone.
  void quitApplication(const CapturedWindow& window, bool force, double timeoutSeconds);
  // Captures fresh previews of the application's windows whose preview is no longer fresh.
  lumora::runtime::Task<void> refresh(const lumora::platform::RunningApplicationPtr& application);
  lumora::runtime::Task<void> refreshAll();
  void startBadgePolling();
  void stopBadgePolling();

  // --- Per-application state ---
  // The process's state object, made on first request; the same object until the application
  // quits through quitApplication.
  std::shared_ptr<AppWindowState> windowState(Pid pid);
  std::shared_ptr<AppWindowState> windowState(const lumora::platform::RunningApplicationPtr& application);

 private:
  Vitrail();
  // Subscriptions and the badge poller hold the facade weakly, so they come after construction.
  void connect();

  const std::shared_ptr<WindowRepository>& repository() const { return tracker_->repository(); }
  lumora::runtime::MainExecutor& main() const { return *main_; }

  void handleProcessEvent(const ProcessEvent& event);
  void handleWindowEvent(const WindowEvent& event);

  void setFrontmostApplication(lumora::platform::RunningApplicationPtr application);
  void setTrackedApplications(std::vector<lumora::platform::RunningApplicationPtr> applications);
  void refreshTrackedApplications();
  void removeLaunching(Pid pid);
  void removeTracked(Pid pid);

  void startLaunchTimeout(const lumora::platform::RunningApplicationPtr& application);
  void cancelLaunchTimeout(Pid pid);
  // The application showed a window or ended: it is no longer launching.
  void forgetLaunch(Pid pid);
  // The process ended: it leaves the observable lists and the badges, and its state is bumped.
  void forgetProcess(Pid pid);
  // What remains after a quit that the facade watched: also the state object and the stored
  // windows go.
  void cleanUpAfterQuit(Pid pid);
  static lumora::runtime::Task<void> watchQuit(std::weak_ptr<Vitrail> weakSelf,
                                               lumora::platform::RunningApplicationPtr application,
                                               lumora::runtime::Duration deadline);

  // Null when none was asked for.
  std::shared_ptr<AppWindowState> existingState(Pid pid) const;
  void bump(Pid pid);
  void bumpBadge(Pid pid);
  void bumpEveryState();
  // A window changed that may already be gone from the store.
  void bumpByWindowID(WindowID windowID);

  std::vector<Pid> trackedPIDs() const;
  std::vector<Pid> statePIDs() const;

  lumora::runtime::MainExecutor* const main_;
  lumora::platform::RunningApplicationPtr frontmostApplication_;
  std::vector<lumora::platform::RunningApplicationPtr> trackedApplications_;
  std::vector<lumora::platform::RunningApplicationPtr> launchingApplications_;
  lumora::runtime::Subject<Change> changes_;
  const std::shared_ptr<WindowTracker> tracker_;
  const std::shared_ptr<DockBadgeStore> badgeStore_;
  std::shared_ptr<BadgePoller> badgePoller_;
  std::vector<lumora::runtime::Subscription> cancellables_;
  std::unordered_map<Pid, std::shared_ptr<AppWindowState>> appStates_;
  std::unordered_map<Pid, lumora::runtime::WorkItemHandle> launchTimeoutWork_;
};

}  // namespace vitrail
