#pragma once

#include <any>

#include "platform/notification_center.h"
#include "platform/workspace.h"

namespace lumora::platform {

// The running application a workspace notification names under "NSWorkspaceApplicationKey"; null
// when it names none (or something else stands there).
inline RunningApplicationPtr applicationOf(const Notification& notification) {
  const auto it = notification.userInfo.find(notification::kApplicationKey);
  if (it == notification.userInfo.end()) return nullptr;
  const auto* application = std::any_cast<RunningApplicationPtr>(&it->second);
  return application != nullptr ? *application : nullptr;
}

}  // namespace lumora::platform
