#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace lumora::runtime {
class Executor;
}

namespace lumora::platform {

// A posted notification: its name and user information (values of any kind: a running
// application under "NSWorkspaceApplicationKey", texts, numbers).
struct Notification {
  std::string name;
  std::map<std::string, std::any> userInfo;
};

// Registration token; destroying it does not unregister (call removeObserver).
class NotificationToken {
 public:
  virtual ~NotificationToken() = default;
};

// A notification center: the default, the workspace's, or the distributed one.
class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;
  // `name` empty observes every notification. The handler runs on `queue` (or, when null, on
  // the posting thread).
  virtual std::shared_ptr<NotificationToken> addObserver(const std::string& name, runtime::Executor* queue,
                                                         std::function<void(const Notification&)> handler) = 0;
  virtual void removeObserver(const std::shared_ptr<NotificationToken>& token) = 0;
  virtual void post(const Notification& notification) = 0;
};

namespace notification {
inline constexpr const char* kApplicationKey = "NSWorkspaceApplicationKey";
inline constexpr const char* kWillLaunchApplication = "NSWorkspaceWillLaunchApplicationNotification";
inline constexpr const char* kDidLaunchApplication = "NSWorkspaceDidLaunchApplicationNotification";
inline constexpr const char* kDidTerminateApplication = "NSWorkspaceDidTerminateApplicationNotification";
inline constexpr const char* kDidActivateApplication = "NSWorkspaceDidActivateApplicationNotification";
inline constexpr const char* kDidDeactivateApplication = "NSWorkspaceDidDeactivateApplicationNotification";
inline constexpr const char* kDidHideApplication = "NSWorkspaceDidHideApplicationNotification";
inline constexpr const char* kDidUnhideApplication = "NSWorkspaceDidUnhideApplicationNotification";
inline constexpr const char* kActiveSpaceDidChange = "NSWorkspaceActiveSpaceDidChangeNotification";
inline constexpr const char* kDidWake = "NSWorkspaceDidWakeNotification";
inline constexpr const char* kWillSleep = "NSWorkspaceWillSleepNotification";
inline constexpr const char* kScreenIsLocked = "com.apple.screenIsLocked";
inline constexpr const char* kScreenIsUnlocked = "com.apple.screenIsUnlocked";
inline constexpr const char* kScreensaverDidStart = "com.apple.screensaver.didStart";
inline constexpr const char* kScreensaverDidStop = "com.apple.screensaver.didStop";
inline constexpr const char* kApplicationDidBecomeActive = "NSApplicationDidBecomeActiveNotification";
}  // namespace notification

}  // namespace lumora::platform
