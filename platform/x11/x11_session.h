#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_notification_center.h"
#include "platform/workspace.h"
#include "platform/x11/accessibility_observers.h"
#include "platform/x11/desktop_reader.h"
#include "platform/x11/model_store.h"
#include "platform/x11/window_actions.h"
#include "platform/x11/window_capture.h"
#include "platform/x11/x_connection.h"

namespace lumora::platform::x11 {

// One X session as the seam's services share it: the connection, the model its reader keeps, the
// observers and notification centers the model's changes are reported to, and the operations on
// applications that several services offer (activate, hide, unhide). Made by X11Platform.
class X11Session : public std::enable_shared_from_this<X11Session> {
 public:
  struct Options {
    std::string display;  // empty: $DISPLAY
    std::optional<double> scale;  // none: Xft.dpi / 96
    std::chrono::milliseconds startTimeout{5000};
    // Once, from the reader thread, when the server goes away.
    std::function<void(const std::string& display)> connectionLost;
  };

  // Throws XConnectionError saying why the display cannot be used.
  static std::shared_ptr<X11Session> connect(Options options);
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  XConnection& connection() { return *connection_; }
  ModelStore& store() { return store_; }
  AccessibilityObservers& observers() { return *observers_; }
  WindowActions& actions() { return *actions_; }
  WindowCapture& capture() { return *capture_; }
  LocalNotificationCenter& workspaceCenter() { return workspaceCenter_; }
  LocalNotificationCenter& defaultCenter() { return defaultCenter_; }
  LocalNotificationCenter& distributedCenter() { return distributedCenter_; }
  bool isConnected() const { return !connection_->hasError(); }
  // Stops following the server: the model stays as it is and nothing more is reported. A program
  // calls it before it shuts down the runtime the reports go to.
  void stopReading() { reader_->stop(); }

  // How long a call that must ask the server may wait for it.
  std::chrono::steady_clock::duration messagingTimeout() const;
  void setMessagingTimeout(float seconds);

  // The running application object for an application (the same object while it runs).
  RunningApplicationPtr application(Pid pid);

  void activateWindow(WindowId window);
  bool activateApplication(Pid pid, bool allWindows);
  bool hideApplication(Pid pid);
  bool unhideApplication(Pid pid);
  bool closeApplication(Pid pid);
  bool disconnectApplication(Pid pid);
  // The window with its frame, as the compositor keeps it; null when it is not mapped (minimized or
  // on another desktop), gone, or the server did not answer within the messaging timeout.
  Image captureWindow(WindowId window);
  // The icon a window carries (_NET_WM_ICON, at most 1 MiB read), nearest 128 pixels; null when it
  // has none or the server did not answer in time.
  Image readIcon(WindowId window);

  // The activation policy this process gave itself: its own windows' application reports it, so an
  // accessory application stays one whatever windows it shows.
  ActivationPolicy ownActivationPolicy() const { return ownPolicy_.load(); }
  void setOwnActivationPolicy(ActivationPolicy policy) { ownPolicy_ = policy; }

  // Pointer reports from the reader, for the events service.
  void setPointerHandler(std::function<void(const PointerReport&)> handler);

 private:
  explicit X11Session(std::unique_ptr<XConnection> connection);
  void start(const Options& options);
  void dispatch(const std::vector<ModelChange>& changes);
  void postWorkspace(const char* name, std::optional<Pid> application);
  void pointerReported(const PointerReport& report);

  std::unique_ptr<XConnection> connection_;
  ModelStore store_;
  std::shared_ptr<AccessibilityObservers> observers_;
  std::unique_ptr<WindowActions> actions_;
  std::unique_ptr<WindowCapture> capture_;
  LocalNotificationCenter workspaceCenter_;
  LocalNotificationCenter defaultCenter_;
  LocalNotificationCenter distributedCenter_;
  std::atomic<float> messagingTimeout_{2.0f};
  std::atomic<ActivationPolicy> ownPolicy_{ActivationPolicy::regular};

  std::mutex applicationsMutex_;
  std::map<Pid, RunningApplicationPtr> applications_;
  std::mutex pointerMutex_;
  std::function<void(const PointerReport&)> pointerHandler_;
  // The window last asked to become active, until the window manager makes it so: an application
  // activated meanwhile brings that window, not the one the model still has as its main window.
  struct RequestedActivation {
    Pid application;
    WindowId window;
    std::chrono::steady_clock::time_point at;
  };
  std::mutex activationMutex_;
  std::optional<RequestedActivation> requestedActivation_;

  // Last: it starts reporting as soon as it is made.
  std::unique_ptr<DesktopReader> reader_;
};

}  // namespace lumora::platform::x11
