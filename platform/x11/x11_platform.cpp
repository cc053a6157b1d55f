/*
 * Builds every platform service for an X11 session once and hands out references to them. Services
 * owns them all by value in one heap block, each built from the shared session plus the peripheral
 * meant for it. The accessors return references into that block, so the references stay valid as
 * long as the platform lives. The two notification centers come from the session itself, not from
 * Services.
 */
#include "platform/x11/x11_platform.h"

#include "platform/x11/logind_watcher.h"
#include "platform/x11/x11_accessibility.h"
#include "platform/x11/x11_events.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_window_server.h"

namespace lumora::platform::x11 {
namespace {

// X has no Stage Manager and no other application's preferences to read.
class NoApplicationPreferences final : public ApplicationPreferences {
 public:
  // Every key of every application reads as an empty Value.
  Value copyAppValue(const std::string&, const std::string&) override { return {}; }
};

}  // namespace

struct X11Platform::Services {
  // Each peripheral field is moved into exactly one member, so peripherals can be moved from field
  // by field in this list.
  Services(const std::shared_ptr<X11Session>& session, Peripherals peripherals)
      : accessibility(session),
        windowServer(session),
        privateWindowServer(session),
        screenCapture(session),
        workspace(session, std::move(peripherals.openURL)),
        screens(session),
        events(session),
        ownApplication(session, std::move(peripherals.toolkit)),
        userDefaults(std::move(peripherals.userDefaults)),
        loginItems(std::move(peripherals.loginItems)),
        logind(session->workspaceCenter(), session->distributedCenter(), std::move(peripherals.report)) {}

  X11Accessibility accessibility;
  X11WindowServer windowServer;
  X11PrivateWindowServer privateWindowServer;
  X11ScreenCapture screenCapture;
  X11Workspace workspace;
  X11Screens screens;
  X11Events events;
  X11OwnApplication ownApplication;
  NoApplicationPreferences preferences;
  std::unique_ptr<UserDefaults> userDefaults;
  std::unique_ptr<LoginItems> loginItems;
  // Declared last, so it is built after the other services and destroyed before them. It takes the
  // session's workspace and distributed centers.
  LogindWatcher logind;
};

X11Platform::X11Platform(std::shared_ptr<X11Session> session, Peripherals peripherals)
    : session_(std::move(session)), services_(std::make_unique<Services>(session_, std::move(peripherals))) {}

X11Platform::~X11Platform() = default;

Accessibility& X11Platform::accessibility() { return services_->accessibility; }
WindowServer& X11Platform::windowServer() { return services_->windowServer; }
PrivateWindowServer& X11Platform::privateWindowServer() { return services_->privateWindowServer; }
ScreenCapture& X11Platform::screenCapture() { return services_->screenCapture; }
Workspace& X11Platform::workspace() { return services_->workspace; }
NotificationCenter& X11Platform::defaultCenter() { return session_->defaultCenter(); }
NotificationCenter& X11Platform::distributedCenter() { return session_->distributedCenter(); }
UserDefaults& X11Platform::userDefaults() { return *services_->userDefaults; }
ApplicationPreferences& X11Platform::applicationPreferences() { return services_->preferences; }
LoginItems& X11Platform::loginItems() { return *services_->loginItems; }
Screens& X11Platform::screens() { return services_->screens; }
Events& X11Platform::events() { return services_->events; }
OwnApplication& X11Platform::ownApplication() { return services_->ownApplication; }
// Returns the same object as events(), typed concretely for callers that need deliverLocal and
// setOwnWindowTest.
X11Events& X11Platform::x11Events() { return services_->events; }

}  // namespace lumora::platform::x11
