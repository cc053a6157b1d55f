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
  if (!watcher->start(0)) return nullptr;
  return watcher;
}

AccessibilityWatcher::AccessibilityWatcher(Pid pid)
    : targetPID_(pid),
      appElement_(platform::current().accessibility().createApplication(pid)),
      workQueue_(ObserverWorkQueue::shared()) {}

AccessibilityWatcher::~AccessibilityWatcher() { stopWatching(); }

void AccessibilityWatcher::stopWatching() { stop(); }

bool AccessibilityWatcher::reset() { return start(stop()); }

bool AccessibilityWatcher::start(std::uint64_t generation) {
  std::shared_ptr<platform::AXObserver> fresh = makeObserver();
  if (!fresh) return false;
  {
    std::lock_guard lock(lifecycleMutex_);
    if (generation_ == generation) {
      observer_ = std::move(fresh);
      return true;
    }
  }
  // A later stop or reset decides what the watcher holds.
  unregister(*fresh);
  return true;
}

std::uint64_t AccessibilityWatcher::stop() {
  std::shared_ptr<platform::AXObserver> old;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(lifecycleMutex_);
    old = std::exchange(observer_, nullptr);
    generation = ++generation_;
  }
  if (old) {
    unregister(*old);
    workQueue_->cancelPending(keyPrefix(targetPID_));
  }
  return generation;
}

std::shared_ptr<platform::AXObserver> AccessibilityWatcher::makeObserver() {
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
  if (!created.ok() || !created.value) return nullptr;
  std::shared_ptr<platform::AXObserver> observer = std::move(created.value);
  // A notification the process cannot deliver is one the watcher does without.
  for (const char* notification : kWatchedNotifications) observer->addNotification(appElement_, notification, this);
  observer->setScheduledOnMainRunLoop(true);
  return observer;
}

void AccessibilityWatcher::unregister(platform::AXObserver& observer) {
  for (const char* notification : kWatchedNotifications) observer.removeNotification(appElement_, notification);
  observer.setScheduledOnMainRunLoop(false);
}

}  // namespace vitrail
