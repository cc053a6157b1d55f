#pragma once

#include <memory>
#include <mutex>

#include "platform/workspace.h"
#include "platform/x11/desktop_model.h"

namespace lumora::platform::x11 {

class X11Session;

// One application of the X session as the workspace reports it. Its state reads live from the
// model; once the application is gone `isTerminated` is true and the actions do nothing. The dock
// or taskbar that shows the other applications is reported as the Dock ("com.apple.dock").
class X11RunningApplication final : public RunningApplication {
 public:
  X11RunningApplication(std::weak_ptr<X11Session> session, Pid pid) : session_(std::move(session)), pid_(pid) {}

  Pid processIdentifier() const override { return pid_; }
  std::optional<std::string> bundleIdentifier() const override;
  std::optional<std::string> localizedName() const override;
  std::optional<std::string> bundleURL() const override;
  // The icon the application's main window carries (_NET_WM_ICON), read once.
  Image icon() const override;
  ActivationPolicy activationPolicy() const override;
  bool isActive() const override;
  bool isHidden() const override;
  bool isTerminated() const override;
  bool isFinishedLaunching() const override { return true; }

  bool activate(std::uint32_t options) override;
  bool hide() override;
  bool unhide() override;
  // Asks each window to close, as its close button does.
  bool terminate() override;
  // Has the server drop the application's connections (the X way to end a client that does not
  // listen), never a signal to a process id a window merely claims.
  bool forceTerminate() override;

 private:
  template <class T, class F>
  T read(T fallback, F&& f) const;

  std::weak_ptr<X11Session> session_;
  Pid pid_;
  mutable std::mutex iconMutex_;
  mutable bool iconRead_ = false;
  mutable Image icon_;
};

}  // namespace lumora::platform::x11
