#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/image.h"
#include "platform/notification_center.h"

namespace lumora::platform {

enum class ActivationPolicy : int { regular = 0, accessory = 1, prohibited = 2 };

// One running application, as the workspace reports it. Its state reads live: after the
// process ends `isTerminated` is true and the actions do nothing.
class RunningApplication {
 public:
  virtual ~RunningApplication() = default;
  virtual Pid processIdentifier() const = 0;
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual std::optional<std::string> localizedName() const = 0;
  virtual std::optional<std::string> bundleURL() const = 0;
  virtual Image icon() const = 0;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual bool isActive() const = 0;
  virtual bool isHidden() const = 0;
  virtual bool isTerminated() const = 0;
  virtual bool isFinishedLaunching() const = 0;

  // Activation options: 0 none; 1 all windows; 2 ignoring other apps.
  virtual bool activate(std::uint32_t options) = 0;
  virtual bool hide() = 0;
  virtual bool unhide() = 0;
  virtual bool terminate() = 0;
  virtual bool forceTerminate() = 0;
};

using RunningApplicationPtr = std::shared_ptr<RunningApplication>;

class Workspace {
 public:
  virtual ~Workspace() = default;
  // Every running application (any policy), in the workspace's order.
  virtual std::vector<RunningApplicationPtr> runningApplications() = 0;
  virtual RunningApplicationPtr frontmostApplication() = 0;
  // The running application with this process id (null when none).
  virtual RunningApplicationPtr runningApplication(Pid pid) = 0;
  // The bundle identifier of the bundle at a URL (a Dock item's "AXURL"); none when it has none.
  virtual std::optional<std::string> bundleIdentifierAtURL(const std::string& url) = 0;
  virtual bool openURL(const std::string& url) = 0;
  virtual NotificationCenter& notificationCenter() = 0;
};

}  // namespace lumora::platform
