#pragma once

#include "platform/accessibility.h"
#include "platform/events.h"
#include "platform/notification_center.h"
#include "platform/own_application.h"
#include "platform/preferences.h"
#include "platform/private_window_server/private_window_server.h"
#include "platform/screen_capture.h"
#include "platform/screens.h"
#include "platform/window_server.h"
#include "platform/workspace.h"

namespace lumora::platform {

// Every service of the platform the system uses. A backend (the simulated desktop, later a real
// desktop) provides one, chosen once at start-up.
class Platform {
 public:
  virtual ~Platform() = default;
  virtual Accessibility& accessibility() = 0;
  virtual WindowServer& windowServer() = 0;
  virtual PrivateWindowServer& privateWindowServer() = 0;
  virtual ScreenCapture& screenCapture() = 0;
  virtual Workspace& workspace() = 0;
  virtual NotificationCenter& defaultCenter() = 0;
  virtual NotificationCenter& distributedCenter() = 0;
  virtual UserDefaults& userDefaults() = 0;
  virtual ApplicationPreferences& applicationPreferences() = 0;
  virtual LoginItems& loginItems() = 0;
  virtual Screens& screens() = 0;
  virtual Events& events() = 0;
  virtual OwnApplication& ownApplication() = 0;
};

// The process's platform, installed by the composition root (or per test).
Platform& current();
bool hasCurrent();
void setCurrent(Platform* platform);

class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

}  // namespace lumora::platform
