#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_workspace.h"

namespace lumora::platform::x11 {

class X11Session;
class X11Events;

// The real Linux desktop behind the seam: an X11 session with an EWMH window manager, beside whatever
// dock or taskbar runs there. The composition root makes it once at start-up and hands in what lives
// outside X: the user defaults file, launch at login, the URL opener and the toolkit's status item and
// topmost windows. Sleep, wake and screen lock come from logind when the system bus is reachable.
class X11Platform final : public Platform {
 public:
  struct Peripherals {
    std::unique_ptr<UserDefaults> userDefaults;
    std::unique_ptr<LoginItems> loginItems;
    std::function<bool(const std::string& url)> openURL;
    X11OwnApplication::Toolkit toolkit;
    // Where the platform tells what it cannot do here (one line each, once).
    std::function<void(const std::string& line)> report;
  };

  X11Platform(std::shared_ptr<X11Session> session, Peripherals peripherals);
  ~X11Platform() override;
  X11Platform(const X11Platform&) = delete;
  X11Platform& operator=(const X11Platform&) = delete;

  Accessibility& accessibility() override;
  WindowServer& windowServer() override;
  PrivateWindowServer& privateWindowServer() override;
  ScreenCapture& screenCapture() override;
  Workspace& workspace() override;
  NotificationCenter& defaultCenter() override;
  NotificationCenter& distributedCenter() override;
  UserDefaults& userDefaults() override;
  ApplicationPreferences& applicationPreferences() override;
  LoginItems& loginItems() override;
  Screens& screens() override;
  Events& events() override;
  OwnApplication& ownApplication() override;

  X11Session& session() { return *session_; }
  X11Events& x11Events();

 private:
  struct Services;
  std::shared_ptr<X11Session> session_;
  std::unique_ptr<Services> services_;
};

}  // namespace lumora::platform::x11
