/*
 * Keeps the accessibility observers of the process and delivers notifications to them on the main
 * run loop. create() makes a shared Record per observer, keeps a weak reference to it in the
 * registry and returns an Observer handle holding the record and the registry. Observers add and
 * remove registrations under the registry's mutex. notify() gathers the registrations matching an
 * element or its application, drops those with a delivery still pending, and posts each delivery;
 * the posted task checks again that the observer is alive, scheduled and still registered before
 * calling the callback outside the lock.
 */
#include "platform/x11/accessibility_observers.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace lumora::platform::x11 {

// Shared by its Observer and any queued deliveries, so it can outlive the handle; `alive` tells
// the queued tasks the handle is gone.
struct AccessibilityObservers::Record {
  struct Registration {
    ElementKey element;
    std::string name;
    void* context;
  };
  Pid pid = 0;
  ObserverCallback callback;
  // Guarded by the registry's mutex.
  std::vector<Registration> registrations;
  // Starts false: notifications arriving before setScheduledOnMainRunLoop(true) are dropped when
  // their task runs, not kept.
  bool scheduled = false;
  bool alive = true;

  const Registration* find(const ElementKey& element, const std::string& name) const {
    const auto it = std::find_if(registrations.begin(), registrations.end(),
                                 [&](const Registration& r) { return r.element == element && r.name == name; });
    return it == registrations.end() ? nullptr : &*it;
  }
};

class AccessibilityObservers::Observer final : public AXObserver {
 public:
  Observer(std::shared_ptr<AccessibilityObservers> owner, std::shared_ptr<Record> record)
      : owner_(std::move(owner)), record_(std::move(record)) {}
  // Marks the record dead under the mutex so deliveries already posted skip the callback.
  ~Observer() override {
    std::lock_guard lock(owner_->mutex_);
    record_->alive = false;
  }
  Pid pid() const override { return record_->pid; }

  AXError addNotification(const Element& element, const std::string& notification, void* context) override {
    const ElementKey* key = keyOf(element);
    // Elements of another process are refused; exists() takes the mutex itself, so it runs before
    // the lock.
    if (key == nullptr || key->pid != record_->pid) return AXError::illegalArgument;
    if (!owner_->exists(*key)) return AXError::invalidUIElement;
    std::lock_guard lock(owner_->mutex_);
    // A second registration of the same element and name fails and the first context stays.
    if (record_->find(*key, notification) != nullptr) return AXError::notificationAlreadyRegistered;
    record_->registrations.push_back({*key, notification, context});
    return AXError::success;
  }

  AXError removeNotification(const Element& element, const std::string& notification) override {
    const ElementKey* key = keyOf(element);
    if (key == nullptr) return AXError::illegalArgument;
    std::lock_guard lock(owner_->mutex_);
    // Unlike add, there is no process check; an unknown pair reports notificationNotRegistered.
    const auto erased = std::erase_if(record_->registrations, [&](const Record::Registration& r) {
      return r.element == *key && r.name == notification;
    });
    return erased > 0 ? AXError::success : AXError::notificationNotRegistered;
  }

  void setScheduledOnMainRunLoop(bool scheduled) override {
    std::lock_guard lock(owner_->mutex_);
    record_->scheduled = scheduled;
  }

 private:
  std::shared_ptr<AccessibilityObservers> owner_;
  std::shared_ptr<Record> record_;
};

std::shared_ptr<AXObserver> AccessibilityObservers::create(Pid pid, ObserverCallback callback) {
  auto record = std::make_shared<Record>();
  record->pid = pid;
  record->callback = std::move(callback);
  {
    std::lock_guard lock(mutex_);
    // Records of destroyed observers expire here, on each create.
    std::erase_if(records_, [](const auto& r) { return r.expired(); });
    records_.push_back(record);
  }
  // shared_from_this requires the registry itself to be owned by a shared_ptr.
  return std::make_shared<Observer>(shared_from_this(), std::move(record));
}

void AccessibilityObservers::setElementTest(std::function<bool(const ElementKey&)> exists) {
  std::lock_guard lock(mutex_);
  exists_ = std::move(exists);
}

// The test is copied under the lock and run outside it, so it may call back into the registry;
// with no test set, every element counts as existing.
bool AccessibilityObservers::exists(const ElementKey& key) {
  std::function<bool(const ElementKey&)> test;
  {
    std::lock_guard lock(mutex_);
    test = exists_;
  }
  return !test || test(key);
}

void AccessibilityObservers::notify(const ElementKey& element, const std::string& notification) {
  // A registration on the application element receives notifications of every element of that
  // process.
  const ElementKey app = applicationKey(element.pid);
  struct Target {
    std::shared_ptr<Record> record;
    ElementKey registered;
    void* context;
  };
  std::vector<Target> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : records_) {
      auto record = weak.lock();
      if (!record || !record->alive || record->pid != element.pid) continue;
      for (const auto& r : record->registrations) {
        if (r.name != notification || (r.element != element && r.element != app)) continue;
        // Keyed by record, element and notification: repeats before the main loop runs collapse
        // into one delivery, and a record registered on both the element and its application gets
        // one.
        if (!pending_.insert({record.get(), element, notification}).second) continue;
        targets.push_back({record, r.element, r.context});
      }
    }
  }
  // Delivered outside the lock.
  for (auto& t : targets) deliver(t.record, t.registered, element, notification, t.context);
}

void AccessibilityObservers::deliver(const std::shared_ptr<Record>& record, const ElementKey& registered,
                                     const ElementKey& element, const std::string& notification, void* context) {
  // The task holds the registry weakly, so queued deliveries never keep it alive and do nothing
  // once it is gone.
  std::weak_ptr<AccessibilityObservers> weakSelf = weak_from_this();
  runtime::current().main().post([weakSelf, record, registered, element, notification, context] {
    auto self = weakSelf.lock();
    if (!self) return;
    bool deliver = false;
    {
      std::lock_guard lock(self->mutex_);
      // Cleared before the checks, so a later notify can queue again even when this delivery is
      // dropped.
      self->pending_.erase({record.get(), element, notification});
      deliver = record->alive && record->scheduled && record->find(registered, notification) != nullptr;
    }
    // Called without the lock, so the callback may add or remove notifications.
    if (deliver) record->callback(element.pid, makeElement(element), notification, context);
  });
}

}  // namespace lumora::platform::x11
