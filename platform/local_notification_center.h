#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/notification_center.h"

namespace lumora::platform {

// A notification center within this process: the simulated desktop's default, workspace and
// distributed centers, and the real desktop's, whose notifications come from the backend. Handlers run on the executor given at registration (posted there), or synchronously on the
// posting thread when none was given. Removing an observer stops delivery at once, also of
// notifications already posted to its executor. Thread-safe; no lock is held while a handler runs.
class LocalNotificationCenter final : public NotificationCenter {
 public:
  std::shared_ptr<NotificationToken> addObserver(const std::string& name, runtime::Executor* queue,
                                                 std::function<void(const Notification&)> handler) override;
  void removeObserver(const std::shared_ptr<NotificationToken>& token) override;
  void post(const Notification& notification) override;

  std::size_t observerCount() const;

 private:
  struct Registration;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Registration>> registrations_;
};

}  // namespace lumora::platform
