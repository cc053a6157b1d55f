// The tracker's recovery after the machine wakes: accessibility observers die with the sleep and
// applications answer slowly for a while, so deferred work is dropped, the observers are made
// anew, and a full scan follows once a canary shows that accessibility answers again.

#include <functional>
#include <utility>

#include "engine/accessibility/accessibility_canary.h"
#include "engine/logging/duration_text.h"
#include "engine/logging/logger.h"
#include "engine/tracker/window_tracker.h"
#include "platform/notification_center.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/task_context.h"

namespace vitrail {

namespace runtime = lumora::runtime;
namespace platform = lumora::platform;

// The callback holds only a weak reference, so a wake delivered on the main queue after the
// tracker is gone does nothing. The token is stored under lifecycleMutex_ because
// removeWakeObserver may run on another thread.
void WindowTracker::registerWakeObserver() {
  std::weak_ptr<WindowTracker> weakSelf = weak_from_this();
  auto token = platform::current().workspace().notificationCenter().addObserver(
      platform::notification::kDidWake, &runtime::current().main(), [weakSelf](const platform::Notification&) {
        if (auto self = weakSelf.lock()) self->handleWake();
      });
  std::lock_guard lock(lifecycleMutex_);
  wakeObserver_ = std::move(token);
}

// The token is taken out under the lock and removed outside it, so the notification center is
// never called with lifecycleMutex_ held. A second call finds nullptr and skips the removal.
void WindowTracker::removeWakeObserver() {
  std::shared_ptr<platform::NotificationToken> token;
  {
    std::lock_guard lock(lifecycleMutex_);
    token = std::exchange(wakeObserver_, nullptr);
  }
  if (token) platform::current().workspace().notificationCenter().removeObserver(token);
}

// Having no cooldown is kept as the kNoCooldown marker in one atomic count, so readers need no
// lock. This acquire load pairs with the release store below.
std::optional<runtime::Duration> WindowTracker::wakeCooldownUntil() const {
  const auto until = wakeCooldownUntil_.load(std::memory_order_acquire);
  if (until == kNoCooldown) return std::nullopt;
  return runtime::Duration(until);
}

void WindowTracker::setWakeCooldownUntil(std::optional<runtime::Duration> until) {
  wakeCooldownUntil_.store(until ? until->count() : kNoCooldown, std::memory_order_release);
}

// Only the caller that takes the handle out of wakeRecoveryTask_ cancels it, and the cancel runs
// with the lock released.
void WindowTracker::cancelWakeRecovery() {
  runtime::TaskHandle<void> recovery;
  {
    std::lock_guard lock(lifecycleMutex_);
    recovery = std::exchange(wakeRecoveryTask_, {});
  }
  recovery.cancel();
}

// Copies taken under the lock keep both watchers alive through the reset, even if stopTracking
// clears the members meanwhile.
void WindowTracker::rearmObservers() {
  std::shared_ptr<AccessibilityWatcherManager> manager;
  std::shared_ptr<AccessibilityWatcher> notificationCenterWatcher;
  {
    std::lock_guard lock(lifecycleMutex_);
    manager = watcherManager_;
    notificationCenterWatcher = notificationCenterWatcher_;
  }
  if (manager) manager->resetAll();
  if (notificationCenterWatcher) notificationCenterWatcher->reset();
}

// The previous recovery is cancelled first, so a second wake starts over. Debounced work and
// destroy bursts from before the sleep are dropped and the observers are re-made. Only then is the
// new recovery spawned and its handle stored for cancelWakeRecovery.
void WindowTracker::handleWake() {
  if (!isTracking()) return;
  Logger::info("System wake detected, starting canary-gated recovery");
  cancelWakeRecovery();
  setWakeCooldownUntil(runtime::current().clock().continuousNow() + kWakeCooldown);
  debounce_.cancelAll();
  destroyBursts_.clear();
  rearmObservers();
  auto recovery = runtime::spawn(runtime::current().pool(), wakeRecovery(weak_from_this()));
  std::lock_guard lock(lifecycleMutex_);
  wakeRecoveryTask_ = std::move(recovery);
}

// stillWanted makes the canary give up once the task is cancelled, the tracker is freed or
// tracking has stopped. logFailure reports the next pause as twice the last one; in the tests
// failures come after 1, 3, 7 and 15 seconds.
runtime::Task<void> WindowTracker::wakeRecovery(std::weak_ptr<WindowTracker> weakSelf) {
  const std::function<bool()> stillWanted = [weakSelf] {
    if (runtime::isCancelled()) return false;
    const auto self = weakSelf.lock();
    return self && self->isTracking();
  };
  const std::function<void(runtime::Duration, runtime::Duration)> logFailure = [](runtime::Duration elapsed,
                                                                                 runtime::Duration pause) {
    Logger::debug("AX canary failed after " + secondsText(elapsed) + ", backing off",
                  "nextDelay=" + secondsText(pause * 2));
  };
  const CanaryResult canary = co_await awaitAccessibilityCanary(kFirstCanaryPause, kCanaryBudget, stillWanted, logFailure);
  switch (canary.outcome) {
    case CanaryResult::Outcome::abandoned:
      co_return;
    case CanaryResult::Outcome::passed:
      Logger::info("AX canary passed after " + secondsText(canary.elapsed) + ", performing full scan");
      break;
    case CanaryResult::Outcome::budgetSpent:
      Logger::warning("AX canary never passed within " + secondsText(kCanaryBudget) + ", scanning anyway");
      break;
  }
  // One reference, taken once and checked: the last owner may let go at any moment on another
  // thread. It keeps the tracker alive through the scan, as every scan does.
  const auto self = weakSelf.lock();
  // This catches a stop or cancel that came during the canary's last pause, before any scan
  // starts.
  if (runtime::isCancelled() || !self || !self->isTracking()) co_return;
  // The cooldown ends before the scan, so events arriving during the scan are no longer held back.
  self->setWakeCooldownUntil(std::nullopt);
  co_await self->performFullScan();
  // The observers are re-armed once more after the scan; the tests check this through isWatching.
  self->rearmObservers();
}

}  // namespace vitrail
