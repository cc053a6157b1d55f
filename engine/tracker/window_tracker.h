#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/discovery/window_discovery.h"
#include "engine/model/captured_window.h"
#include "engine/model/change_report.h"
#include "engine/model/identifiers.h"
#include "engine/model/window_event.h"
#include "engine/process_watcher/process_watcher.h"
#include "engine/repository/window_repository.h"
#include "engine/tracker/destroy_burst.h"
#include "engine/tracker/keyed_debounce.h"
#include "engine/watchers/accessibility_event.h"
#include "engine/watchers/accessibility_watcher.h"
#include "engine/watchers/accessibility_watcher_manager.h"
#include "platform/image.h"
#include "platform/notification_center.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/spawn.h"
#include "runtime/subject.h"
#include "runtime/subscription.h"
#include "runtime/task.h"

namespace vitrail {

// The engine's event loop. Owns the window store, the discovery, the process watcher and, while
// tracking, one accessibility watcher per regular application. Decides which applications are
// tracked, brings their windows into the store, follows launches, terminations, activations,
// Space changes, window notifications and wake from sleep, and publishes every change of the
// store as WindowEvent values on `events()`, synchronously from whichever context made it.
//
// Made and started on the main thread; every other operation may be called from any thread.
// Owned through a shared_ptr: its subscriptions, timers and tasks hold it weakly.
class WindowTracker : public std::enable_shared_from_this<WindowTracker> {
 public:
  // The process-wide default for accessibility calls without a timeout of their own.
  static constexpr float kAXMessagingTimeout = 2.0F;
  static constexpr double kPreviewCacheDuration = 30;
  static constexpr const char* kAXQueueLabel = "com.vitrail.ax";
  // Wait of every debounce key but window destruction.
  static constexpr lumora::runtime::Duration kDebounceInterval = lumora::runtime::seconds(0.3);
  // How long after a wake moves, resizes, creations and reveals are ignored.
  static constexpr lumora::runtime::Duration kWakeCooldown = lumora::runtime::seconds(15);
  // Accumulated pauses after which the post-wake canary gives up and the scan runs anyway.
  static constexpr lumora::runtime::Duration kCanaryBudget = lumora::runtime::seconds(15);
  static constexpr lumora::runtime::Duration kFirstCanaryPause = lumora::runtime::seconds(1);

  // A tracker that is not tracking yet; its process watcher watches from now on.
  static std::shared_ptr<WindowTracker> create();
  ~WindowTracker();
  WindowTracker(const WindowTracker&) = delete;
  WindowTracker& operator=(const WindowTracker&) = delete;

  // Sets the messaging timeout, subscribes to the process watcher, watches every regular
  // application and the Notification Center, registers for wake and starts a full scan. Does
  // nothing while tracking.
  void startTracking();
  // Ends every subscription, watcher, registration and pending debounce; tracking passes and
  // scans already running finish. Does nothing when stopped.
  void stopTracking();
  bool isTracking() const { return isTracking_.load(std::memory_order_acquire); }

  // Re-tracks every regular application, one after another, then drops stored windows whose
  // element is no longer valid without publishing anything.
  lumora::runtime::Task<void> performFullScan();
  // Discovers the application's windows and merges them into the store; a newer pass for the
  // same process cancels this one, whose result then reaches neither the store nor the events.
  // Purges the process when it is no longer a regular application.
  lumora::runtime::Task<std::vector<CapturedWindow>> trackApplication(
      lumora::platform::RunningApplicationPtr application);

  // Captures fresh images of the process's windows whose preview is not fresh, and answers its
  // windows as stored afterwards.
  lumora::runtime::Task<std::vector<CapturedWindow>> cachedWindowsRefreshingPreviews(Pid pid);
  lumora::runtime::Task<void> refreshPreviews(Pid pid);
  lumora::runtime::Task<void> refreshApplication(lumora::platform::RunningApplicationPtr application);
  // One capture, stored and published as previewCaptured; null (and nothing published) when the
  // window cannot be captured.
  lumora::runtime::Task<lumora::platform::Image> capturePreview(WindowID windowID);
  // Closes the window; on success it is suppressed and windowDisappeared is published. Rethrows
  // the close's failure, publishing nothing.
  lumora::runtime::Task<void> closeWindow(CapturedWindow window);
  std::vector<CapturedWindow> cachedWindows(Pid pid) const;

  lumora::runtime::Subject<WindowEvent>& events() { return eventSubject_; }
  lumora::runtime::Subject<ProcessEvent>& processEvents() { return processWatcher_.events(); }
  lumora::platform::RunningApplicationPtr frontmostApplication() const {
    return processWatcher_.frontmostApplication();
  }
  const std::shared_ptr<WindowRepository>& repository() const { return repository_; }

  // The tracker's flag and its discovery's screenshot service's; the facade sets the
  // engine-wide headless mode beside them.
  bool headless() const { return headless_.load(std::memory_order_relaxed); }
  void setHeadless(bool headless);

  // Sends windowAppeared for each added, windowDisappeared for each removed, windowChanged for
  // each modified window, in that order.
  void publishChanges(const ChangeReport& report);

  // Queues `operation` under `key` and (re)starts the key's wait; see KeyedDebounce.
  void debounce(std::string key, lumora::runtime::Duration interval, KeyedDebounce::Operation operation);

  // One window notification of a tracked process, on the accessibility queue.
  void handleAccessibilityEvent(Pid pid, const AccessibilityEvent& event);

  // The system woke: drop deferred work, re-create the observers, hold back some notifications
  // and scan once accessibility answers again.
  void handleWake();
  // The end of the post-wake cooldown on the continuous clock, while one is in force.
  std::optional<lumora::runtime::Duration> wakeCooldownUntil() const;

  // Queued debounce operations and destroy-burst entries: what stays behind the tracker's work.
  std::size_t pendingOperationCount() const { return debounce_.pendingOperationCount(); }
  std::size_t destroyBurstEntryCount() const { return destroyBursts_.size(); }
  bool isWatching(Pid pid) const;
  bool isWatchingNotificationCenter() const;

 private:
  static constexpr const char* kNotificationCenterBundleID = "com.apple.notificationcenterui";

  WindowTracker();

  WindowDiscovery discovery() const;
  void publish(const WindowEvent& event) { eventSubject_.send(event); }
  // Merges a discovery's windows into the store and publishes what changed.
  void storeDiscovered(Pid pid, const std::vector<CapturedWindow>& windows);
  // Removes the process's entry and suppressions and publishes each window's disappearance.
  void purge(Pid pid);
  std::shared_ptr<AccessibilityWatcherManager> watcherManager() const;
  // The window's image, stored and published; null when it cannot be captured.
  lumora::platform::Image captureAndStore(WindowID windowID);

  // Tracking and process events.
  static lumora::runtime::Task<std::vector<CapturedWindow>> trackingPass(
      std::shared_ptr<WindowTracker> self, lumora::platform::RunningApplicationPtr application);
  void handleProcessEvent(const ProcessEvent& event);
  void debounceTrack(lumora::platform::RunningApplicationPtr application);

  // Accessibility events.
  bool isInWakeCooldown() const;
  void handleWindowCreated(lumora::platform::RunningApplicationPtr application);
  void handleWindowDestroyed(Pid pid);
  void handleGeometryChange(Pid pid, const AXElement& element);
  void handleTitleChange(Pid pid, const AXElement& element);
  // `prepare` runs when the update does, before the store's lock is taken, so that what it asks
  // other components for (the window server's displays) is asked outside the lock; it answers the
  // change, a function from the stored record to its replacement.
  template <class PrepareChange>
  void debounceWindowUpdate(std::string_view keyPrefix, Pid pid, std::optional<WindowID> windowID, AXElement element,
                            PrepareChange prepare);
  // Replaces the record with the id (else the one with the element) by its changed copy.
  template <class Change>
  void updateWindow(Pid pid, std::optional<WindowID> windowID, const AXElement& element, Change change);
  void debounceOwnerHidden(Pid pid, bool hidden);
  void setOwnerHidden(Pid pid, bool hidden);
  void focusWindow(Pid pid, WindowID windowID);
  void handleDestroy(Pid pid);
  void dropInvalidWindows(Pid pid, const std::vector<CapturedWindow>& windows);
  void watchNotificationCenter();

  // The debounced operations; each holds the tracker weakly and does nothing once it is gone.
  // `work` runs on the tracker at once.
  template <class Work>
  KeyedDebounce::Operation whileAlive(Work work);
  static lumora::runtime::Task<void> fullScanOperation(std::weak_ptr<WindowTracker> weakSelf);
  static lumora::runtime::Task<void> trackOperation(std::weak_ptr<WindowTracker> weakSelf,
                                                    lumora::platform::RunningApplicationPtr application);
  static lumora::runtime::Task<void> discoverNewOperation(std::weak_ptr<WindowTracker> weakSelf,
                                                          lumora::platform::RunningApplicationPtr application);

  // Wake recovery.
  void registerWakeObserver();
  void removeWakeObserver();
  void cancelWakeRecovery();
  // Gives every watcher, the Notification Center's included, a new observer.
  void rearmObservers();
  void setWakeCooldownUntil(std::optional<lumora::runtime::Duration> until);
  static lumora::runtime::Task<void> wakeRecovery(std::weak_ptr<WindowTracker> weakSelf);

  const std::shared_ptr<WindowRepository> repository_;
  lumora::runtime::Subject<WindowEvent> eventSubject_;
  // The tracker's and its discovery's screenshot service's: always set together.
  std::atomic<bool> headless_{false};
  const WindowEnumerator enumerator_{};
  ProcessWatcher processWatcher_;
  const std::shared_ptr<lumora::runtime::SerialQueue> axQueue_;
  KeyedDebounce debounce_;
  DestroyBurstTracker destroyBursts_;
  std::mutex inFlightTracksMutex_;
  std::unordered_map<Pid, lumora::runtime::TaskHandle<std::vector<CapturedWindow>>> inFlightTracks_;

  std::atomic<bool> isTracking_{false};
  // Continuous-clock nanoseconds; kNoCooldown when none is in force. Read by the event handlers
  // on the accessibility queue, written by the wake handler and the recovery.
  static constexpr lumora::runtime::Duration::rep kNoCooldown = -1;
  std::atomic<lumora::runtime::Duration::rep> wakeCooldownUntil_{kNoCooldown};

  // Guards the fields that start, stop and the wake recovery replace, so that the event handlers
  // on other threads read whole values. Never held across a call into another component.
  mutable std::mutex lifecycleMutex_;
  std::shared_ptr<AccessibilityWatcherManager> watcherManager_;
  std::shared_ptr<AccessibilityWatcher> notificationCenterWatcher_;
  std::vector<lumora::runtime::Subscription> subscriptions_;
  std::shared_ptr<lumora::platform::NotificationToken> wakeObserver_;
  lumora::runtime::TaskHandle<void> wakeRecoveryTask_;
};

}  // namespace vitrail
