/*
 * Keeps observers in a mutex-guarded list of shared registrations, and each registration doubles
 * as the caller's token. `post` snapshots the matching registrations under the lock, then delivers
 * outside it: directly, or via a task on the observer's executor. Removal clears an atomic flag
 * before erasing, so deliveries already queued turn into no-ops.
 */
#include "platform/local_notification_center.h"

#include <algorithm>
#include <atomic>

#include "runtime/executor.h"

namespace lumora::platform {

// This is the concrete token type; `removeObserver` recovers it by downcast.
struct LocalNotificationCenter::Registration final : NotificationToken {
  Registration(std::string n, runtime::Executor* q, std::function<void(const Notification&)> h)
      : name(std::move(n)), queue(q), handler(std::move(h)) {}
  const std::string name;
  runtime::Executor* const queue;
  const std::function<void(const Notification&)> handler;
  std::atomic<bool> active{true};

  void deliver(const Notification& notification) const {
    // The acquire load pairs with the release store in `removeObserver`.
    if (active.load(std::memory_order_acquire)) handler(notification);
  }
};

std::shared_ptr<NotificationToken> LocalNotificationCenter::addObserver(
    const std::string& name, runtime::Executor* queue, std::function<void(const Notification&)> handler) {
  auto registration = std::make_shared<Registration>(name, queue, std::move(handler));
  std::lock_guard lock(mutex_);
  registrations_.push_back(registration);
  return registration;
}

void LocalNotificationCenter::removeObserver(const std::shared_ptr<NotificationToken>& token) {
  auto* registration = dynamic_cast<Registration*>(token.get());
  // A token of any other type is ignored.
  if (registration == nullptr) return;
  // The flag is cleared first, so a queued task that still holds this registration skips its
  // handler.
  registration->active.store(false, std::memory_order_release);
  std::lock_guard lock(mutex_);
  std::erase_if(registrations_, [&](const auto& r) { return r.get() == registration; });
}

void LocalNotificationCenter::post(const Notification& notification) {
  // Handlers run from this copy after the lock is released. A handler may therefore add or remove
  // observers without deadlocking, and later removals do not change this post's targets.
  std::vector<std::shared_ptr<Registration>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& r : registrations_) {
      // An empty name matches every notification.
      if (r->name.empty() || r->name == notification.name) targets.push_back(r);
    }
  }
  for (const auto& r : targets) {
    if (r->queue != nullptr) {
      // The task captures the shared pointer and a copy of the notification, so both outlive this
      // call and the erase.
      r->queue->post([r, notification] { r->deliver(notification); });
    } else {
      r->deliver(notification);
    }
  }
}

std::size_t LocalNotificationCenter::observerCount() const {
  std::lock_guard lock(mutex_);
  return registrations_.size();
}

}  // namespace lumora::platform
