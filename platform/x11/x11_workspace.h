#pragma once

#include <memory>

#include "platform/own_application.h"
#include "platform/workspace.h"

namespace lumora::platform::x11 {

class X11Session;

// The running applications are the applications the client windows group into (see
// ApplicationRegistry), in the order they appeared; launches, terminations, activations, hiding and
// desktop switches are posted on the workspace's center as they happen. URLs open through the
// desktop's opener (xdg-open), given by the composition root.
class X11Workspace final : public Workspace {
 public:
  X11Workspace(std::shared_ptr<X11Session> session, std::function<bool(const std::string& url)> openURL)
      : session_(std::move(session)), openURL_(std::move(openURL)) {}

  std::vector<RunningApplicationPtr> runningApplications() override;
  RunningApplicationPtr frontmostApplication() override;
  RunningApplicationPtr runningApplication(Pid pid) override;
  // The application a Dock item's URL names: a desktop file's URL, or the URL of a window class.
  std::optional<std::string> bundleIdentifierAtURL(const std::string& url) override;
  bool openURL(const std::string& url) override;
  NotificationCenter& notificationCenter() override;

 private:
  std::shared_ptr<X11Session> session_;
  std::function<bool(const std::string& url)> openURL_;
};

// This process as the X session sees it. The status item and the topmost windows are the
// application toolkit's (a tray icon, a window above everything); the composition root hands in
// how to make them, and without them there are none.
class X11OwnApplication final : public OwnApplication {
 public:
  struct Toolkit {
    std::function<std::shared_ptr<StatusItem>()> makeStatusItem;
    std::function<void(const std::shared_ptr<StatusItem>&)> removeStatusItem;
    std::function<std::unique_ptr<TopmostWindow>(const Rect& contentRect)> makeTopmostWindow;
    std::function<Appearance()> appearance;
    std::function<void()> activate;
  };
  X11OwnApplication(std::shared_ptr<X11Session> session, Toolkit toolkit)
      : session_(std::move(session)), toolkit_(std::move(toolkit)) {}

  Pid processIdentifier() override;
  void setActivationPolicy(ActivationPolicy policy) override;
  ActivationPolicy activationPolicy() override;
  bool isActive() override;
  void activateIgnoringOtherApps() override;
  std::shared_ptr<StatusItem> addStatusItem() override;
  void removeStatusItem(const std::shared_ptr<StatusItem>& item) override;
  Appearance effectiveAppearance() override;
  std::unique_ptr<TopmostWindow> makeTopmostWindow(const Rect& contentRect, std::uint64_t styleMask,
                                                   BackingStore backing, bool defer) override;

 private:
  std::shared_ptr<X11Session> session_;
  Toolkit toolkit_;
};

}  // namespace lumora::platform::x11
