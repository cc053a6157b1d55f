/*
 * Answers running-application queries for one pid by locking the weak session and reading the
 * desktop model, so each answer reflects the model at the time of the call. read() is the shared
 * path. It returns the fallback when the session is gone or the pid is no longer an application,
 * and it passes the lambda an is-dock flag if the lambda takes one. Actions forward to the session
 * by pid and return false once the session is gone. Only the icon is cached, after its first read
 * from a window.
 */
#include "platform/x11/x11_running_application.h"

#include <unistd.h>

#include <type_traits>

#include "platform/x11/x11_session.h"

namespace lumora::platform::x11 {
namespace {

constexpr const char* kDockBundleID = "com.apple.dock";

}  // namespace

template <class T, class F>
T X11RunningApplication::read(T fallback, F&& f) const {
  auto session = session_.lock();
  if (!session) return fallback;
  return session->store().readWithDock([&](const DesktopModel& m, const ModelStore::DockView& dock) -> T {
    const Application* app = m.applications.find(pid_);
    if (app == nullptr) return fallback;
    // Chosen at compile time from the lambda's signature, so lambdas that ignore the dock do not
    // need to take the flag.
    if constexpr (std::is_invocable_v<F, const DesktopModel&, const Application&, bool>) {
      // dock() may be empty; the application counts as the dock only when the dock's application
      // is this pid.
      return f(m, *app, dock() && dock()->application == pid_);
    } else {
      return f(m, *app);
    }
  });
}

std::optional<std::string> X11RunningApplication::bundleIdentifier() const {
  return read<std::optional<std::string>>(std::nullopt, [](const DesktopModel&, const Application& a, bool isDock) {
    // The dock reports the fixed dock identifier constant instead of its own bundle ID.
    return std::optional<std::string>(isDock ? kDockBundleID : a.bundleID);
  });
}

std::optional<std::string> X11RunningApplication::localizedName() const {
  return read<std::optional<std::string>>(std::nullopt, [](const DesktopModel&, const Application& a) {
    // An empty name reads as no name.
    return a.name.empty() ? std::nullopt : std::optional(a.name);
  });
}

std::optional<std::string> X11RunningApplication::bundleURL() const {
  return read<std::optional<std::string>>(std::nullopt, [](const DesktopModel&, const Application& a) { return a.bundleURL; });
}

Image X11RunningApplication::icon() const {
  std::lock_guard lock(iconMutex_);
  // Whatever readIcon returns is kept, even a null image. A null returned because the session is
  // gone or the application has no window is not cached, so a later call tries again.
  if (iconRead_) return icon_;
  auto session = session_.lock();
  if (!session) return nullptr;
  const WindowId main = read<WindowId>(0, [](const DesktopModel& m, const Application& a) {
    const WindowId w = m.mainWindow(a);
    // Falls back to the first listed window when the model names no main window; 0 means there is
    // no window to read from.
    return w != 0 ? w : (a.windows.empty() ? 0 : a.windows.front());
  });
  if (main == 0) return nullptr;
  icon_ = session->readIcon(main);
  iconRead_ = true;
  return icon_;
}

ActivationPolicy X11RunningApplication::activationPolicy() const {
  auto session = session_.lock();
  if (!session) return ActivationPolicy::prohibited;
  const ActivationPolicy own = session->ownActivationPolicy();
  return read(ActivationPolicy::prohibited, [own](const DesktopModel& m, const Application& a, bool isDock) {
    if (isDock) return ActivationPolicy::accessory;
    // This process's windows: the policy it gave itself.
    for (WindowId id : a.windows) {
      const ClientWindow* w = m.window(id);
      if (w != nullptr && w->pid == static_cast<Pid>(::getpid())) return own;
    }
    for (WindowId id : a.windows) {
      const ClientWindow* w = m.window(id);
      // Example: an application whose windows are all of another type, or all skip the taskbar, is
      // reported as an accessory.
      if (w != nullptr && w->type == WindowType::normal && !w->states.skipTaskbar) return ActivationPolicy::regular;
    }
    return ActivationPolicy::accessory;
  });
}

bool X11RunningApplication::isActive() const {
  return read(false, [&](const DesktopModel& m, const Application&) { return m.activeApplication() == pid_; });
}

bool X11RunningApplication::isHidden() const {
  return read(false, [](const DesktopModel&, const Application& a) { return a.hidden; });
}

bool X11RunningApplication::isTerminated() const {
  // True once the pid has left the model or the session is gone, because read then returns the
  // fallback.
  return read(true, [](const DesktopModel&, const Application&) { return false; });
}

bool X11RunningApplication::activate(std::uint32_t options) {
  auto session = session_.lock();
  // Only bit 0 of options is passed on to the session; the other bits are ignored.
  return session && session->activateApplication(pid_, (options & 1) != 0);
}

bool X11RunningApplication::hide() {
  auto session = session_.lock();
  return session && session->hideApplication(pid_);
}

bool X11RunningApplication::unhide() {
  auto session = session_.lock();
  return session && session->unhideApplication(pid_);
}

bool X11RunningApplication::terminate() {
  auto session = session_.lock();
  return session && session->closeApplication(pid_);
}

bool X11RunningApplication::forceTerminate() {
  auto session = session_.lock();
  return session && session->disconnectApplication(pid_);
}

}  // namespace lumora::platform::x11
