/*
 * Tracks whether the screen is locked from four distributed notifications: lock and screensaver
 * start set the state to locked, unlock and screensaver stop set it to unlocked, each logging a
 * line and sending the new value to subscribers. ScreenLockObserver is a process-wide instance
 * whose constructor creates a shared Core and registers its observers, and whose destructor
 * removes them. The state is an atomic flag that isLocked reads from any thread, while the
 * handlers run on the main executor.
 */
#include "engine/screen_lock/screen_lock_observer.h"

#include <array>
#include <atomic>
#include <string_view>
#include <vector>

#include "engine/logging/logger.h"
#include "platform/notification_center.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace vitrail {

namespace platform = lumora::platform;

class ScreenLockObserver::Core : public std::enable_shared_from_this<Core> {
 public:
  Core() : center_(platform::current().distributedCenter()) {}

  void start() {
    struct Registration {
      const char* name;
      bool locked;
      Logger::Level level;
      std::string_view message;
    };
    static constexpr std::array<Registration, 4> kRegistrations = {{
        {platform::notification::kScreenIsLocked, true, Logger::Level::info, "ScreenLock: screen locked"},
        {platform::notification::kScreenIsUnlocked, false, Logger::Level::info, "ScreenLock: screen unlocked"},
        {platform::notification::kScreensaverDidStart, true, Logger::Level::debug, "ScreenLock: screensaver started"},
        {platform::notification::kScreensaverDidStop, false, Logger::Level::debug, "ScreenLock: screensaver stopped"},
    }};
    lumora::runtime::Executor* main = &lumora::runtime::current().main();
    for (const Registration& r : kRegistrations) {
      // Handlers hold a weak pointer, so a notification after the Core is gone does nothing;
      // weak_from_this is empty until a shared_ptr owns the Core, so start must follow
      // make_shared.
      observations_.push_back(center_.addObserver(r.name, main, [weak = weak_from_this(), r](const platform::Notification&) {
        auto self = weak.lock();
        if (!self) return;
        Logger::log(r.level, r.message);
        self->isLocked_.store(r.locked);
        self->eventSubject_.send(r.locked);
      }));
    }
  }

  void stop() {
    for (const auto& token : observations_) center_.removeObserver(token);
    observations_.clear();
  }

  bool isLocked() const { return isLocked_.load(); }
  lumora::runtime::Subject<bool>& events() { return eventSubject_; }

 private:
  platform::NotificationCenter& center_;
  std::atomic<bool> isLocked_{false};
  lumora::runtime::Subject<bool> eventSubject_;
  std::vector<std::shared_ptr<platform::NotificationToken>> observations_;
};

ScreenLockObserver& ScreenLockObserver::shared() {
  // Allocated once and never deleted, so its destructor, and with it stop(), never runs.
  static auto* instance = new ScreenLockObserver();
  return *instance;
}

ScreenLockObserver::ScreenLockObserver() : core_(std::make_shared<Core>()) { core_->start(); }

ScreenLockObserver::~ScreenLockObserver() { core_->stop(); }

bool ScreenLockObserver::isLocked() const { return core_->isLocked(); }

lumora::runtime::Subject<bool>& ScreenLockObserver::events() { return core_->events(); }

}  // namespace vitrail
