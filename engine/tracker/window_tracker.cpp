/*
 * Keeps a window repository in step with the running applications. Process events are handled on
 * the pool and accessibility events on a serial accessibility queue; both lead to debounced
 * per-process tracking passes or full scans. A pass discovers an application's windows, stores
 * them and publishes the added, removed and modified windows as events, while terminations and
 * policy changes purge a process. startTracking sets up the subscriptions, watchers and wake
 * observer, and stopTracking, also run by the destructor, tears them down and cancels passes still
 * at work. lifecycleMutex_ guards the watchers, subscriptions and wake members, and
 * inFlightTracksMutex_ guards the per-process passes.
 */
#include "engine/tracker/window_tracker.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "engine/accessibility/ax_element.h"
#include "engine/actions/window_actions.h"
#include "engine/capture/screenshot_service.h"
#include "engine/logging/logger.h"
#include "engine/model/errors.h"
#include "engine/tracker/tracker_text.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/task_context.h"

namespace vitrail {

namespace runtime = lumora::runtime;
namespace platform = lumora::platform;

namespace {

// One accessibility event on its way onto the tracker's queue, its work item included, so that
// the hop costs a single allocation. Dropped there when the tracker stopped meanwhile, as a
// subscription's delivery would be.
class AccessibilityDelivery {
 public:
  AccessibilityDelivery(std::weak_ptr<WindowTracker> tracker, std::shared_ptr<const std::atomic<bool>> delivering,
                        const AccessibilityWatcherManager::Event& event)
      : tracker_(std::move(tracker)), delivering_(std::move(delivering)), event_(event) {}

  // The handle shares ownership of the delivery and points at its item_. The item, which calls
  // back through this, therefore lives as long as the queue holds the handle.
  static runtime::WorkItemHandle make(std::weak_ptr<WindowTracker> tracker,
                                      std::shared_ptr<const std::atomic<bool>> delivering,
                                      const AccessibilityWatcherManager::Event& event) {
    auto delivery = std::make_shared<AccessibilityDelivery>(std::move(tracker), std::move(delivering), event);
    return {delivery, &delivery->item_};
  }

 private:
  // The flag is checked first: once stopTracking clears it, deliveries already queued are dropped
  // even if the tracker still lives.
  void deliver() {
    if (!delivering_->load(std::memory_order_acquire)) return;
    if (auto tracker = tracker_.lock()) tracker->handleAccessibilityEvent(event_.first, event_.second);
  }

  std::weak_ptr<WindowTracker> tracker_;
  std::shared_ptr<const std::atomic<bool>> delivering_;
  AccessibilityWatcherManager::Event event_;
  runtime::WorkItem item_{[this] { deliver(); }};
};

}  // namespace

// Trackers live only in a shared_ptr, since their methods rely on weak_from_this and
// shared_from_this.
std::shared_ptr<WindowTracker> WindowTracker::create() { return std::shared_ptr<WindowTracker>(new WindowTracker()); }

WindowTracker::WindowTracker()
    : repository_(std::make_shared<WindowRepository>()),
      axQueue_(runtime::current().makeSerialQueue(kAXQueueLabel)),
      debounce_(axQueue_) {
  repository_->setPreviewCacheDuration(kPreviewCacheDuration);
}

// stopTracking is a no-op when tracking has already stopped.
WindowTracker::~WindowTracker() { stopTracking(); }

void WindowTracker::setHeadless(bool headless) { headless_.store(headless, std::memory_order_relaxed); }

// Built anew on each call, so the screenshot service sees the headless flag as it is now.
WindowDiscovery WindowTracker::discovery() const {
  return WindowDiscovery{repository_, ScreenshotService{headless()}, enumerator_};
}

// The exchange makes a second start a no-op. Running applications are registered and watched
// before the first full scan is spawned. That scan holds the tracker only by weak reference until
// it begins.
void WindowTracker::startTracking() {
  if (isTracking_.exchange(true, std::memory_order_acq_rel)) return;
  Logger::info("Starting window tracking");
  AXElement::systemWide().setMessagingTimeout(kAXMessagingTimeout);

  const std::weak_ptr<WindowTracker> weakSelf = weak_from_this();
  runtime::Subscription processEvents = processWatcher_.events().subscribe([weakSelf](const ProcessEvent& event) {
    // Each event is handled on its own, off the main thread.
    runtime::current().pool().post([weakSelf, event] {
      if (auto self = weakSelf.lock()) self->handleProcessEvent(event);
    });
  });

  // Each event is handled on the accessibility queue, unless tracking stopped before its turn.
  auto delivering = std::make_shared<std::atomic<bool>>(true);
  auto manager = std::make_shared<AccessibilityWatcherManager>(
      [weakSelf, delivering, queue = axQueue_](const AccessibilityWatcherManager::Event& event) {
        queue->postItem(AccessibilityDelivery::make(weakSelf, delivering, event));
      });
  // A subscription whose end clears the flag. When stopTracking clears subscriptions_, the
  // deliveries already queued are stopped.
  runtime::Subscription endOfDeliveries([delivering] { delivering->store(false, std::memory_order_release); });
  {
    std::lock_guard lock(lifecycleMutex_);
    watcherManager_ = manager;
    subscriptions_.push_back(std::move(processEvents));
    subscriptions_.push_back(std::move(endOfDeliveries));
  }

  const auto applications = processWatcher_.runningApplications();
  Logger::debug("Found running applications", "count=" + std::to_string(applications.size()));
  for (const auto& application : applications) {
    const Pid pid = application->processIdentifier();
    repository_->registerPID(pid);
    manager->watch(pid);
  }

  watchNotificationCenter();
  registerWakeObserver();
  runtime::spawn(runtime::current().pool(), fullScanOperation(weakSelf));
}

// The exchange makes repeated stops no-ops. The recovery and the cooldown end first. The members
// are moved out under lifecycleMutex_ and shut down after it is released, so no teardown runs
// under the lock.
void WindowTracker::stopTracking() {
  if (!isTracking_.exchange(false, std::memory_order_acq_rel)) return;
  Logger::info("Stopping window tracking");

  cancelWakeRecovery();
  setWakeCooldownUntil(std::nullopt);
  std::vector<runtime::Subscription> subscriptions;
  std::shared_ptr<AccessibilityWatcherManager> manager;
  std::shared_ptr<AccessibilityWatcher> notificationCenterWatcher;
  {
    std::lock_guard lock(lifecycleMutex_);
    subscriptions.swap(subscriptions_);
    manager = std::exchange(watcherManager_, nullptr);
    notificationCenterWatcher = std::exchange(notificationCenterWatcher_, nullptr);
  }
  // Ending the subscriptions stops process events and sets the delivery flag to false.
  subscriptions.clear();
  if (manager) manager->unwatchAll();
  if (notificationCenterWatcher) notificationCenterWatcher->stopWatching();
  removeWakeObserver();
  debounce_.cancelAll();
  destroyBursts_.clear();
  // Passes still at work end with the tracking: their results are no longer stored, and a pass
  // held here holds this tracker, which a runtime shut down before the pass is awaited would
  // otherwise never let go.
  std::unordered_map<Pid, runtime::TaskHandle<std::vector<CapturedWindow>>> passes;
  {
    std::lock_guard lock(inFlightTracksMutex_);
    passes.swap(inFlightTracks_);
  }
  // A cancelled pass finds isCancelled after discovery and stores nothing.
  for (auto& [pid, pass] : passes) pass.cancel();
}

std::shared_ptr<AccessibilityWatcherManager> WindowTracker::watcherManager() const {
  std::lock_guard lock(lifecycleMutex_);
  return watcherManager_;
}

// False after stopTracking, which clears the manager.
bool WindowTracker::isWatching(Pid pid) const {
  const auto manager = watcherManager();
  return manager && manager->isWatching(pid);
}

bool WindowTracker::isWatchingNotificationCenter() const {
  std::lock_guard lock(lifecycleMutex_);
  return notificationCenterWatcher_ != nullptr;
}

// Tracking one application.

runtime::Task<std::vector<CapturedWindow>> WindowTracker::trackApplication(platform::RunningApplicationPtr application) {
  const Pid pid = application->processIdentifier();
  // Ignored processes and non-regular ones yield no windows. A non-regular process that still has
  // cached windows is purged, so those windows disappear.
  if (repository_->ignoredPIDs().contains(pid)) co_return std::vector<CapturedWindow>();
  if (application->activationPolicy() != platform::ActivationPolicy::regular) {
    if (!repository_->readCache(pid).empty()) {
      Logger::debug("App no longer .regular, purging", applicationDetails(*application));
      purge(pid);
    }
    co_return std::vector<CapturedWindow>();
  }

  runtime::TaskHandle<std::vector<CapturedWindow>> pass;
  {
    std::lock_guard lock(inFlightTracksMutex_);
    // operator[] creates an empty slot on first use. Cancelling the older pass means only the
    // newest pass per process stores its result.
    auto& slot = inFlightTracks_[pid];
    slot.cancel();
    // The pass owns a shared reference, so the tracker lives until discovery ends.
    pass = runtime::spawn(runtime::current().pool(), trackingPass(shared_from_this(), application));
    slot = pass;
  }
  std::vector<CapturedWindow> windows = co_await pass.value();
  {
    std::lock_guard lock(inFlightTracksMutex_);
    // A newer pass may have taken the slot meanwhile.
    if (auto found = inFlightTracks_.find(pid); found != inFlightTracks_.end() && found->second == pass) {
      inFlightTracks_.erase(found);
    }
  }
  co_return windows;
}

runtime::Task<std::vector<CapturedWindow>> WindowTracker::trackingPass(std::shared_ptr<WindowTracker> self,
                                                                       platform::RunningApplicationPtr application) {
  Logger::debug("Tracking application", applicationDetails(*application));
  std::vector<CapturedWindow> windows;
  try {
    windows = co_await self->discovery().discoverWindows(application);
  } catch (const runtime::CancellationError&) {
    co_return std::vector<CapturedWindow>();
  }
  // A newer pass for the process started meanwhile: its result is the one that counts. A process
  // that ended meanwhile has been purged already; storing its windows now would leave them behind.
  if (runtime::isCancelled() || application->isTerminated()) co_return std::vector<CapturedWindow>();

  const Pid pid = application->processIdentifier();
  self->storeDiscovered(pid, windows);
  Logger::info("Application tracked",
               applicationIdentity(*application) + ", windows=" + std::to_string(windows.size()));
  co_return windows;
}

// Applications are tracked one after another, each pass awaited before the next. Each pid is
// recorded once so that only scanned processes are purified.
runtime::Task<void> WindowTracker::performFullScan() {
  Logger::info("Performing full window scan");
  const runtime::Duration start = runtime::current().clock().continuousNow();
  const auto applications = processWatcher_.runningApplications();

  std::vector<Pid> scanned;
  for (const auto& application : applications) {
    co_await trackApplication(application);
    const Pid pid = application->processIdentifier();
    if (std::find(scanned.begin(), scanned.end(), pid) == scanned.end()) scanned.push_back(pid);
  }
  // Windows that closed unnoticed leave silently.
  for (const Pid pid : scanned) {
    // Purified per scanned pid, so a process missing from this scan keeps its cached windows.
    repository_->purify(pid, [this](const platform::Element& element) {
      return enumerator_.isValidElement(AXElement(element), false, false);
    });
  }

  const double elapsedMs =
      std::chrono::duration<double, std::milli>(runtime::current().clock().continuousNow() - start).count();
  // The elapsed time with one decimal: 12.345 ms becomes "duration=12.3ms".
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.1f", elapsedMs);
  Logger::info("Full scan complete",
               std::string("duration=") + duration + "ms, apps=" + std::to_string(applications.size()));
}

// If the tracker is already freed this does nothing. Otherwise the locked reference keeps it alive
// through the scan.
runtime::Task<void> WindowTracker::fullScanOperation(std::weak_ptr<WindowTracker> weakSelf) {
  if (auto self = weakSelf.lock()) co_await self->performFullScan();
}

runtime::Task<void> WindowTracker::trackOperation(std::weak_ptr<WindowTracker> weakSelf,
                                                  platform::RunningApplicationPtr application) {
  if (auto self = weakSelf.lock()) co_await self->trackApplication(std::move(application));
}

// Process events.

void WindowTracker::handleProcessEvent(const ProcessEvent& event) {
  // A launch registers, watches and schedules a debounced track. A termination stops watching,
  // forgets bursts and purges. An activation only re-tracks. Every space change uses the one key
  // "space-change" for a full scan, and the remaining kinds are ignored.
  switch (event.kind) {
    case ProcessEvent::Kind::applicationLaunched:
      repository_->registerPID(event.pid);
      if (const auto manager = watcherManager()) manager->watch(event.pid);
      debounceTrack(event.application);
      break;
    case ProcessEvent::Kind::applicationTerminated:
      if (const auto manager = watcherManager()) manager->unwatch(event.pid);
      destroyBursts_.forget(event.pid);
      purge(event.pid);
      break;
    case ProcessEvent::Kind::applicationActivated:
      debounceTrack(event.application);
      break;
    case ProcessEvent::Kind::spaceChanged: {
      std::weak_ptr<WindowTracker> weakSelf = weak_from_this();
      debounce("space-change", kDebounceInterval, [weakSelf] { return fullScanOperation(weakSelf); });
      break;
    }
    case ProcessEvent::Kind::applicationWillLaunch:
    case ProcessEvent::Kind::applicationDeactivated:
      break;
  }
}

// The key is per process, such as "refresh-412", so tracks of different applications are debounced
// apart.
void WindowTracker::debounceTrack(platform::RunningApplicationPtr application) {
  const Pid pid = application->processIdentifier();
  std::weak_ptr<WindowTracker> weakSelf = weak_from_this();
  debounce(processKey("refresh-", pid), kDebounceInterval,
           [weakSelf, application] { return trackOperation(weakSelf, application); });
}

void WindowTracker::debounce(std::string key, runtime::Duration interval, KeyedDebounce::Operation operation) {
  debounce_.debounce(std::move(key), interval, std::move(operation));
}

// The store's changes, published.

void WindowTracker::publishChanges(const ChangeReport& report) {
  // Added windows are published first, then removed IDs, then modified windows.
  for (const CapturedWindow& window : report.added) publish(WindowEvent::windowAppeared(window));
  for (const WindowID id : report.removed) publish(WindowEvent::windowDisappeared(id));
  for (const CapturedWindow& window : report.modified) publish(WindowEvent::windowChanged(window));
}

void WindowTracker::storeDiscovered(Pid pid, const std::vector<CapturedWindow>& windows) {
  publishChanges(repository_->store(pid, CapturedWindowSet(windows.begin(), windows.end())));
}

void WindowTracker::purge(Pid pid) {
  // The cache is read before removal, because afterwards there would be nothing left to announce.
  const std::vector<CapturedWindow> old = repository_->readCache(pid);
  repository_->removeAll(pid);
  for (const CapturedWindow& window : old) publish(WindowEvent::windowDisappeared(window.id()));
}

// Previews and closing.

platform::Image WindowTracker::captureAndStore(WindowID windowID) {
  // Returns null when capture throws or yields no image; only a real image is stored and
  // announced.
  platform::Image image;
  try {
    image = ScreenshotService{headless()}.captureWindow(windowID);
  } catch (const ScreenshotErrorException&) {
    return nullptr;
  }
  if (!image) return nullptr;
  repository_->storePreview(image, windowID);
  publish(WindowEvent::previewCaptured(windowID, image));
  return image;
}

runtime::Task<std::vector<CapturedWindow>> WindowTracker::cachedWindowsRefreshingPreviews(Pid pid) {
  // Captures only the windows without a fresh preview, then reads the cache a second time for the
  // result.
  const std::unordered_set<WindowID> fresh = repository_->windowIDsWithFreshPreviews(pid);
  for (const CapturedWindow& window : repository_->readCache(pid)) {
    if (!fresh.contains(window.id())) captureAndStore(window.id());
  }
  co_return repository_->readCache(pid);
}

runtime::Task<void> WindowTracker::refreshPreviews(Pid pid) { co_await cachedWindowsRefreshingPreviews(pid); }

runtime::Task<void> WindowTracker::refreshApplication(platform::RunningApplicationPtr application) {
  co_await refreshPreviews(application->processIdentifier());
}

runtime::Task<platform::Image> WindowTracker::capturePreview(WindowID windowID) { co_return captureAndStore(windowID); }

runtime::Task<void> WindowTracker::closeWindow(CapturedWindow window) {
  // After the close, the window is suppressed in the repository and its disappearance is published
  // at once, without waiting for the next discovery.
  co_await actions::close(window);
  repository_->suppress(window.id(), window.ownerPID());
  publish(WindowEvent::windowDisappeared(window.id()));
}

std::vector<CapturedWindow> WindowTracker::cachedWindows(Pid pid) const { return repository_->readCache(pid); }

}  // namespace vitrail
