#pragma once

#include "platform/platform.h"

namespace lumora::platform::testing {

// A platform that hands out another platform's services. A test or benchmark derives from it and
// overrides only the services it counts or changes, typically accessibility().
class ForwardingPlatform : public Platform {
 public:
  explicit ForwardingPlatform(Platform& base) : base_(base) {}

  Accessibility& accessibility() override { return base_.accessibility(); }
  WindowServer& windowServer() override { return base_.windowServer(); }
  PrivateWindowServer& privateWindowServer() override { return base_.privateWindowServer(); }
  ScreenCapture& screenCapture() override { return base_.screenCapture(); }
  Workspace& workspace() override { return base_.workspace(); }
  NotificationCenter& defaultCenter() override { return base_.defaultCenter(); }
  NotificationCenter& distributedCenter() override { return base_.distributedCenter(); }
  UserDefaults& userDefaults() override { return base_.userDefaults(); }
  ApplicationPreferences& applicationPreferences() override { return base_.applicationPreferences(); }
  LoginItems& loginItems() override { return base_.loginItems(); }
  Screens& screens() override { return base_.screens(); }
  Events& events() override { return base_.events(); }
  OwnApplication& ownApplication() override { return base_.ownApplication(); }

 private:
  Platform& base_;
};

}  // namespace lumora::platform::testing
