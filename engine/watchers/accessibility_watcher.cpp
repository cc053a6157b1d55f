#include "engine/watchers/accessibility_watcher.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace vitrail {

namespace platform = lumora::platform;

namespace {

// Every coalescing key of the process starts with this.
std::string keyPrefix(Pid pid) { return std::to_string(pid) + "-"; }

// "<pid>-<notification>", e.g. "412-AXWindowMoved".
std::string coalescingKey(Pid pid, const std::string& notification) { return keyPrefix(pid) + notification; }

}  // namespace

std::shared_ptr<AccessibilityWatcher> AccessibilityWatcher::create(Pid pid) {
  std::shared_ptr<AccessibilityWatcher> watcher(new AccessibilityWatcher(pid));
  std::lock_guard lock(watcher->lifecycleMutex_);
  if (!watcher->start()) return nullptr;
  return watcher;
}

AccessibilityWatcher::AccessibilityWatcher(Pid pid)
    : targetPID_(pid),
      appElement_(platform::current().accessibility().createApplication(pid)),
      workQueue_(ObserverWorkQueue::shared()) {}

AccessibilityWatcher::~AccessibilityWatcher() { stopWatching(); }

void AccessibilityWatcher::stopWatching() {
  std::lock_guard lock(lifecycleMutex_);
  stop();
}

bool AccessibilityWatcher::reset() {
  std::lock_guard lock(lifecycleMutex_);
  stop();
  return start();
}

bool AccessibilityWatcher::start() {
  // Runs on the main thread; does nothing there but hand the notification to the work queue.
  auto callback = [weak = weak_from_this(), queue = workQueue_, pid = targetPID_](
                      Pid, const platform::Element& element, const std::string& notification, void* context) {
    if (context == nullptr) return;
    queue->post([weak, queue, key = coalescingKey(pid, notification), notification, element = AXElement(element)] {
      if (weak.expired()) return;
      std::optional<AccessibilityEvent> event = accessibilityEvent(notification, element);
      if (!event) return;
      queue->replacePending(key, kCoalescingDelay, [weak, event = *std::move(event)] {
        if (auto watcher = weak.lock()) watcher->eventSubject_.send(event);
      });
    });
  };
  platform::AXResult<std::shared_ptr<platform::AXObserver>> created =
      platform::current().accessibility().createObserver(targetPID_, std::move(callback));
  if (!created.ok() || !created.value) return false;
  observer_ = std::move(created.value);
  // A notification the process cannot deliver is one the watcher does without.
  for (const char* notification : kWatchedNotifications) observer_->addNotification(appElement_, notification, this);
  observer_->setScheduledOnMainRunLoop(true);
  return true;
}

void AccessibilityWatcher::stop() {
  if (!observer_) return;
  for (const char* notification : kWatchedNotifications) observer_->removeNotification(appElement_, notification);
  observer_->setScheduledOnMainRunLoop(false);
  observer_.reset();
  workQueue_->cancelPending(keyPrefix(targetPID_));
}

}  // namespace vitrail
