#include "engine/watchers/accessibility_watcher.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace vitrail {

namespace platform = lumora::platform;
namespace runtime = lumora::runtime;

// One notification on its road through the work queue: the hop from the main thread, then the
// wait under its coalescing key. Both work items live in it, so that the road costs a single
// allocation however many notifications a burst brings.
class AccessibilityWatcher::Notification : public std::enable_shared_from_this<Notification> {
 public:
  Notification(std::weak_ptr<AccessibilityWatcher> watcher, std::weak_ptr<ObserverWorkQueue> queue, Pid pid,
               AccessibilityEvent event)
      : watcher_(std::move(watcher)), queue_(std::move(queue)), key_{pid, event.kind}, event_(std::move(event)) {}

  runtime::WorkItemHandle arrival() { return {shared_from_this(), &arrival_}; }

 private:
  // On the queue: (re)starts the wait under the key.
  void arrive() {
    auto queue = queue_.lock();
    if (!queue || watcher_.expired()) return;
    queue->replacePending(key_, kCoalescingDelay, {shared_from_this(), &delivery_});
  }
  // On the queue, once the wait is over.
  void deliver() {
    // The queue holds this item, and the item the queue only weakly: a queue nobody uses any more
    // must be free to go.
    if (auto queue = queue_.lock()) queue->started(key_);
    if (auto watcher = watcher_.lock()) watcher->publish(event_);
  }

  std::weak_ptr<AccessibilityWatcher> watcher_;
  std::weak_ptr<ObserverWorkQueue> queue_;
  ObserverWorkQueue::Key key_;
  AccessibilityEvent event_;
  runtime::WorkItem arrival_{[this] { arrive(); }};
  runtime::WorkItem delivery_{[this] { deliver(); }};
};

std::shared_ptr<AccessibilityWatcher> AccessibilityWatcher::create(Pid pid, Forward forward) {
  std::shared_ptr<AccessibilityWatcher> watcher(new AccessibilityWatcher(pid, std::move(forward)));
  if (!watcher->start(0)) return nullptr;
  return watcher;
}

AccessibilityWatcher::AccessibilityWatcher(Pid pid, Forward forward)
    : targetPID_(pid),
      forward_(std::move(forward)),
      appElement_(platform::current().accessibility().createApplication(pid)),
      workQueue_(ObserverWorkQueue::shared()) {}

AccessibilityWatcher::~AccessibilityWatcher() { stopWatching(); }

void AccessibilityWatcher::publish(const AccessibilityEvent& event) {
  if (forward_) forward_(event);
  eventSubject_.send(event);
}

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
    workQueue_->cancelPending(targetPID_);
  }
  return generation;
}

std::shared_ptr<platform::AXObserver> AccessibilityWatcher::makeObserver() {
  // Runs on the main thread; does nothing there but hand the notification to the work queue. A
  // notification the engine does not watch goes no further.
  auto callback = [weak = weak_from_this(), queue = workQueue_, pid = targetPID_](
                      Pid, const platform::Element& element, const std::string& notification, void* context) {
    if (context == nullptr) return;
    std::optional<AccessibilityEvent> event = accessibilityEvent(notification, AXElement(element));
    if (!event) return;
    queue->post(std::make_shared<Notification>(weak, queue, pid, *std::move(event))->arrival());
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
