#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/local_notification_center.h"
#include "platform/sim/transaction.h"
#include "platform/sim/world_state.h"
#include "platform/workspace.h"

namespace lumora::platform::sim {

// An accessibility observer as the world keeps it. Guarded by the world's mutex.
struct ObserverRecord {
  struct Registration {
    ElementKey element;
    std::string name;
    void* context = nullptr;
  };
  Pid pid = 0;
  ObserverCallback callback;
  bool scheduled = false;
  bool alive = true;
  std::vector<Registration> registrations;

  bool isRegistered(const ElementKey& element, const std::string& name) const;
};

// The pictures of windows as the desktop last drew them: a window that has not changed since is
// not drawn again, and every capture of it hands out the same picture. A window's picture goes
// with the window. Thread-safe; drawing happens outside the lock.
class WindowPictures {
 public:
  Image picture(const PictureRequest& request);
  void forget(WindowNumber window);

 private:
  struct Drawn {
    PictureRequest request;
    Image picture;
  };
  std::mutex mutex_;
  std::unordered_map<WindowNumber, Drawn> drawn_;
};

// The simulated world behind one mutex, with the notification centers it posts to. Every read
// and change goes through `read` or `edit`; `edit` collects what the change makes the platform
// do (notifications, deferred callbacks) and does it after the mutex is released.
class World : public std::enable_shared_from_this<World> {
 public:
  World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  template <class F>
  auto read(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(static_cast<const WorldState&>(state_));
  }

  template <class F>
  auto edit(F&& f) {
    using Result = std::invoke_result_t<F, Transaction&>;
    std::vector<std::function<void()>> effects;
    if constexpr (std::is_void_v<Result>) {
      {
        std::lock_guard lock(mutex_);
        Transaction tx(*this, state_);
        f(tx);
        effects = tx.takeEffects();
      }
      for (auto& effect : effects) effect();
    } else {
      Result result = [&] {
        std::lock_guard lock(mutex_);
        Transaction tx(*this, state_);
        Result r = f(tx);
        effects = tx.takeEffects();
        return r;
      }();
      for (auto& effect : effects) effect();
      return result;
    }
  }

  void setAccessibilityDeliveryObserver(AccessibilityDeliveryObserver observer) {
    std::lock_guard lock(mutex_);
    deliveryObserver_ = std::move(observer);
  }
  AccessibilityDeliveryObserver accessibilityDeliveryObserver() const {
    std::lock_guard lock(mutex_);
    return deliveryObserver_;
  }

  // A window's picture for a capture (null for an empty size).
  Image picture(const PictureRequest& request) { return pictures_.picture(request); }

  LocalNotificationCenter& workspaceCenter() { return workspaceCenter_; }
  LocalNotificationCenter& defaultCenter() { return defaultCenter_; }
  LocalNotificationCenter& distributedCenter() { return distributedCenter_; }

 private:
  friend class Transaction;

  mutable std::mutex mutex_;
  WorldState state_;
  // One object per process, so the workspace hands out the same application each time.
  std::map<Pid, RunningApplicationPtr> applications_;
  // By observed process, so that a notification looks at its own process's observers only.
  std::map<Pid, std::vector<std::weak_ptr<ObserverRecord>>> observers_;
  AccessibilityDeliveryObserver deliveryObserver_;
  WindowPictures pictures_;
  LocalNotificationCenter workspaceCenter_;
  LocalNotificationCenter defaultCenter_;
  LocalNotificationCenter distributedCenter_;
};

}  // namespace lumora::platform::sim
