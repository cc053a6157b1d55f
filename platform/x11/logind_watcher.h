#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/notification_center.h"

namespace lumora::platform::x11 {

// Sleep, wake and screen lock from systemd-logind on the system bus: PrepareForSleep(true) posts
// "NSWorkspaceWillSleepNotification" and PrepareForSleep(false) "NSWorkspaceDidWakeNotification" on
// the workspace's center; the session's Lock and Unlock post "com.apple.screenIsLocked" and
// "com.apple.screenIsUnlocked" on the distributed center. Without a reachable system bus or logind
// nothing is posted, and `report` says so once. The bus is read on a thread of its own.
class LogindWatcher {
 public:
  LogindWatcher(NotificationCenter& workspace, NotificationCenter& distributed,
                std::function<void(const std::string& line)> report);
  ~LogindWatcher();
  LogindWatcher(const LogindWatcher&) = delete;
  LogindWatcher& operator=(const LogindWatcher&) = delete;

  bool isWatching() const { return bus_ != nullptr; }

 private:
  struct Bus;
  void run();

  NotificationCenter& workspace_;
  NotificationCenter& distributed_;
  std::unique_ptr<Bus> bus_;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace lumora::platform::x11
