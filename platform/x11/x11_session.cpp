/*
 * Builds one X session and routes the desktop model's changes to accessibility observers and the
 * workspace notification center. connect opens the connection, then start builds the observers,
 * actions and capture. It applies any fixed scale, and it creates the DesktopReader last, because
 * the reader begins calling dispatch and pointerReported as soon as it exists. The application
 * operations choose their windows inside one store_.read and act afterwards through WindowActions
 * or raw xcb requests. requestedActivation_ ties activateWindow, activateApplication and dispatch
 * together: a window asked to become active stands in for its application's main window until
 * focus reaches it or the messaging timeout passes.
 */
#include "platform/x11/x11_session.h"

#include <algorithm>
#include <cmath>

#include "platform/x11/x11_element.h"
#include "platform/x11/x11_running_application.h"

namespace lumora::platform::x11 {
namespace {

using Kind = ModelChange::Kind;
// Edge length handed to decodeIcon when it picks among the icon sizes a window carries.
constexpr int kIconSize = 128;

}  // namespace

std::shared_ptr<X11Session> X11Session::connect(Options options) {
  // A plain new is needed because the constructor is private, which make_shared cannot reach.
  std::shared_ptr<X11Session> session(new X11Session(XConnection::open(options.display)));
  // start runs only after the shared_ptr owns the session, since it calls weak_from_this, which is
  // empty before that.
  session->start(options);
  return session;
}

X11Session::X11Session(std::unique_ptr<XConnection> connection) : connection_(std::move(connection)) {}

void X11Session::start(const Options& options) {
  XConnection& x = *connection_;
  observers_ = std::make_shared<AccessibilityObservers>();
  // The reader does not exist yet at this point, so until it does the last input time is reported
  // as 0.
  actions_ = std::make_unique<WindowActions>(x, [this] { return reader_ ? reader_->lastInputTime() : 0; });
  capture_ = std::make_unique<WindowCapture>(x);
  if (options.scale) {
    store_.edit([&](DesktopModel& m) {
      // An out-of-range scale is pulled into 0.5–8.0, so 12 becomes 8.0 and 0.25 becomes 0.5.
      // scaleFixed records that the value came from the options.
      m.scale = std::clamp(*options.scale, 0.5, 8.0);
      m.scaleFixed = true;
      return 0;
    });
  }
  std::weak_ptr<X11Session> weak = weak_from_this();
  // The test holds only a weak pointer, so the shared observers do not keep the session alive;
  // once the session is gone every key fails. An application key passes while its pid is in the
  // model, and a window key passes while the model still assigns that window to the key's pid.
  // Every other kind passes.
  observers_->setElementTest([weak](const ElementKey& key) {
    auto self = weak.lock();
    if (!self) return false;
    return self->store_.read([&](const DesktopModel& m) {
      if (key.kind == ElementKind::application) return m.applications.find(key.pid) != nullptr;
      if (key.kind == ElementKind::window) return m.applications.pidOfWindow(static_cast<WindowId>(key.id)) == key.pid;
      return true;
    });
  });
  DesktopReader::Callbacks callbacks;
  // These callbacks capture this; they stay valid because reader_ is destroyed before any other
  // member.
  callbacks.changes = [this](std::vector<ModelChange> changes) { dispatch(changes); };
  callbacks.pointer = [this](const PointerReport& report) { pointerReported(report); };
  const std::string display = x.displayName();
  // The display name is copied now so the callback does not need the connection. An empty user
  // callback makes connection loss silent.
  callbacks.connectionLost = [lost = options.connectionLost, display] {
    if (lost) lost(display);
  };
  // This must stay last, since the reader may report through the callbacks above at once.
  reader_ = std::make_unique<DesktopReader>(x, store_, std::move(callbacks), options.startTimeout);
}

// Drops the reader explicitly before the other members go, because its callbacks use this.
X11Session::~X11Session() { reader_.reset(); }

std::chrono::steady_clock::duration X11Session::messagingTimeout() const {
  // The timeout is stored as float seconds, so the default 2.0 becomes 2 s of steady_clock ticks.
  const double seconds = messagingTimeout_.load();
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

void X11Session::setMessagingTimeout(float seconds) {
  // NaN, infinity, zero and negative values are ignored, and the previous timeout stays.
  if (std::isfinite(seconds) && seconds > 0) messagingTimeout_ = seconds;
}

RunningApplicationPtr X11Session::application(Pid pid) {
  std::lock_guard lock(applicationsMutex_);
  // operator[] inserts an empty slot on first use, so repeated calls for a pid return the same
  // object until applicationTerminated erases it.
  RunningApplicationPtr& app = applications_[pid];
  if (!app) app = std::make_shared<X11RunningApplication>(weak_from_this(), pid);
  return app;
}

// --- Reports ---

void X11Session::postWorkspace(const char* name, std::optional<Pid> pid) {
  Notification n{name, {}};
  // Asking for the application here creates its object if none exists yet.
  if (pid) n.userInfo[notification::kApplicationKey] = application(*pid);
  workspaceCenter_.post(n);
}

void X11Session::dispatch(const std::vector<ModelChange>& changes) {
  for (const ModelChange& c : changes) {
    if (c.kind == Kind::focusedWindowChanged) {
      // The window manager made a window active: what was asked for is done (or overtaken).
      std::lock_guard lock(activationMutex_);
      // If focus goes to any other window, the request is kept; activateApplication then ignores
      // it once it is older than the messaging timeout.
      if (requestedActivation_ && requestedActivation_->window == c.window) requestedActivation_.reset();
    }
    // This key is built for every change, but only the window cases use it.
    const ElementKey window = windowKey(c.application, c.window);
    switch (c.kind) {
      case Kind::applicationLaunched:
        // The reader reports only finished launches, so the will and did notifications are posted
        // back to back.
        postWorkspace(notification::kWillLaunchApplication, c.application);
        postWorkspace(notification::kDidLaunchApplication, c.application);
        break;
      case Kind::applicationTerminated:
        postWorkspace(notification::kDidTerminateApplication, c.application);
        {
          std::lock_guard lock(applicationsMutex_);
          // The cached object is dropped, so a later process with a reused pid gets a fresh one.
          applications_.erase(c.application);
        }
        break;
      case Kind::applicationActivated: postWorkspace(notification::kDidActivateApplication, c.application); break;
      case Kind::applicationDeactivated: postWorkspace(notification::kDidDeactivateApplication, c.application); break;
      case Kind::applicationHidden:
        observers_->notify(applicationKey(c.application), ax::kApplicationHidden);
        postWorkspace(notification::kDidHideApplication, c.application);
        break;
      case Kind::applicationShown:
        observers_->notify(applicationKey(c.application), ax::kApplicationShown);
        postWorkspace(notification::kDidUnhideApplication, c.application);
        break;
      case Kind::windowCreated: observers_->notify(window, ax::kWindowCreated); break;
      case Kind::windowDestroyed: observers_->notify(window, ax::kUIElementDestroyed); break;
      case Kind::windowMoved: observers_->notify(window, ax::kWindowMoved); break;
      case Kind::windowResized: observers_->notify(window, ax::kWindowResized); break;
      case Kind::titleChanged: observers_->notify(window, ax::kTitleChanged); break;
      case Kind::windowMinimized: observers_->notify(window, ax::kWindowMiniaturized); break;
      case Kind::windowDeminimized: observers_->notify(window, ax::kWindowDeminiaturized); break;
      case Kind::focusedWindowChanged:
        observers_->notify(window, ax::kMainWindowChanged);
        observers_->notify(window, ax::kFocusedWindowChanged);
        break;
      case Kind::spaceChanged: postWorkspace(notification::kActiveSpaceDidChange, std::nullopt); break;
    }
  }
}

void X11Session::setPointerHandler(std::function<void(const PointerReport&)> handler) {
  std::lock_guard lock(pointerMutex_);
  pointerHandler_ = std::move(handler);
}

void X11Session::pointerReported(const PointerReport& report) {
  std::function<void(const PointerReport&)> handler;
  {
    std::lock_guard lock(pointerMutex_);
    handler = pointerHandler_;
  }
  if (handler) handler(report);
}

// --- Applications ---

void X11Session::activateWindow(WindowId window) {
  struct Target {
    Pid application = 0;
    std::optional<std::uint32_t> desktop;
    WindowId active = 0;
  };
  const auto target = store_.read([&](const DesktopModel& m) -> std::optional<Target> {
    const ClientWindow* w = m.window(window);
    if (w == nullptr) return std::nullopt;
    Target t;
    t.application = m.applications.pidOfWindow(window);
    t.active = m.activeWindow;
    // desktop stays empty when the window is already on the current desktop.
    if (!m.isOnCurrentDesktop(*w)) t.desktop = w->desktop;
    return t;
  });
  // For an unknown window, nothing is recorded and nothing is sent.
  if (!target) return;
  {
    std::lock_guard lock(activationMutex_);
    // The request is recorded before it is sent, so a focus report that arrives quickly can still
    // match and clear it.
    requestedActivation_ = RequestedActivation{target->application, window, std::chrono::steady_clock::now()};
  }
  actions_->activate(window, target->desktop, target->active);
}

bool X11Session::activateApplication(Pid pid, bool allWindows) {
  WindowId requested = 0;
  {
    std::lock_guard lock(activationMutex_);
    if (requestedActivation_ && requestedActivation_->application == pid &&
        std::chrono::steady_clock::now() - requestedActivation_->at < messagingTimeout()) {
      requested = requestedActivation_->window;
    }
  }
  const auto order = store_.read([&](const DesktopModel& m) -> std::optional<std::pair<std::vector<WindowId>, bool>> {
    const Application* app = m.applications.find(pid);
    if (app == nullptr) return std::nullopt;
    std::vector<WindowId> windows;
    // The requested window is used only while the model still has it. main can be 0 when the
    // application has no main window.
    const WindowId main = requested != 0 && m.window(requested) != nullptr ? requested : m.mainWindow(*app);
    if (allWindows) {
      // Back to front, so they keep their order among themselves and the main one ends in front.
      const auto front = m.frontToBack();
      for (auto it = front.rbegin(); it != front.rend(); ++it) {
        if ((*it)->id != main && m.applications.pidOfWindow((*it)->id) == pid && (*it)->isShownByTaskbars()) {
          windows.push_back((*it)->id);
        }
      }
    }
    // main goes last, so it is activated last and ends in front; each activateWindow also
    // overwrites requestedActivation_, which leaves main as the pending request.
    if (main != 0) windows.push_back(main);
    return std::pair{std::move(windows), app->hidden};
  });
  if (!order) return false;
  // A hidden application is unhidden first, so its restored windows are activated before the
  // chosen ones.
  if (order->second) unhideApplication(pid);
  for (WindowId w : order->first) activateWindow(w);
  return true;
}

bool X11Session::hideApplication(Pid pid) {
  std::set<WindowId> minimized;
  const bool known = store_.read([&](const DesktopModel& m) {
    const Application* app = m.applications.find(pid);
    if (app == nullptr) return false;
    for (WindowId id : app->windows) {
      const ClientWindow* w = m.window(id);
      // Only windows that are not yet minimized and that allow minimizing are taken. These are
      // remembered, so unhiding restores only them and leaves the user's own minimized windows
      // alone.
      if (w != nullptr && !w->isMinimized() && w->actions.minimize) minimized.insert(id);
    }
    return true;
  });
  if (!known) return false;
  for (WindowId w : minimized) actions_->minimize(w);
  // The model is marked hidden after the minimize requests, and its resulting changes go through
  // dispatch like reader reports.
  dispatch(store_.edit([&](DesktopModel& m) { return m.setApplicationHidden(pid, true, minimized); }));
  return true;
}

bool X11Session::unhideApplication(Pid pid) {
  std::vector<WindowId> restore;
  const bool known = store_.read([&](const DesktopModel& m) {
    const Application* app = m.applications.find(pid);
    if (app == nullptr) return false;
    const auto front = m.frontToBack();
    for (auto it = front.rbegin(); it != front.rend(); ++it) {
      // The windows are walked back to front, so the frontmost restored window is activated last
      // and ends on top. Windows the user restored meanwhile are skipped.
      if (app->minimizedByHide.contains((*it)->id) && (*it)->isMinimized()) restore.push_back((*it)->id);
    }
    return true;
  });
  if (!known) return false;
  // The application is marked shown before its windows are activated.
  dispatch(store_.edit([&](DesktopModel& m) { return m.setApplicationHidden(pid, false); }));
  for (WindowId w : restore) activateWindow(w);
  return true;
}

bool X11Session::closeApplication(Pid pid) {
  const auto windows = store_.read([&](const DesktopModel& m) {
    const Application* app = m.applications.find(pid);
    return app != nullptr ? app->windows : std::vector<WindowId>{};
  });
  for (WindowId w : windows) actions_->close(w);
  // Both an unknown pid and an application without windows return false.
  return !windows.empty();
}

bool X11Session::disconnectApplication(Pid pid) {
  const auto windows = store_.read([&](const DesktopModel& m) {
    const Application* app = m.applications.find(pid);
    return app != nullptr ? app->windows : std::vector<WindowId>{};
  });
  // KillClient closes the connection of the client that owns each window, so windows of one client
  // repeat the same request.
  for (WindowId w : windows) xcb_kill_client(connection_->raw(), w);
  // The flush sends the kill requests now, because nothing here waits for a reply.
  xcb_flush(connection_->raw());
  return !windows.empty();
}

Image X11Session::captureWindow(WindowId window) {
  const auto target = store_.read([&](const DesktopModel& m) -> std::optional<std::pair<WindowId, PixelRect>> {
    const ClientWindow* w = m.window(window);
    // Only mapped windows are captured, and the frame window is captured, so the image includes
    // the decorations.
    if (w == nullptr || !w->viewable) return std::nullopt;
    return std::pair{w->frame, w->frameRect()};
  });
  if (!target) return nullptr;
  return capture_->capture(target->first, target->second, messagingTimeout());
}

Image X11Session::readIcon(WindowId window) {
  xcb_connection_t* c = connection_->raw();
  // The property length counts 32-bit units, hence the division of the byte limit by 4.
  const auto cookie = xcb_get_property(c, 0, window, connection_->atoms()._NET_WM_ICON, XCB_ATOM_CARDINAL, 0,
                                       static_cast<std::uint32_t>(kMaxIconBytes / 4));
  // The flush is needed because the reply is awaited right after.
  xcb_flush(c);
  auto reply = connection_->reply<xcb_get_property_reply_t>(cookie.sequence,
                                                             std::chrono::steady_clock::now() + messagingTimeout());
  // A missed deadline gives no reply, and a window without the property gives type NONE; both
  // return null.
  if (!reply || reply->type == XCB_ATOM_NONE) return nullptr;
  const PropertyBytes bytes{reply->format,
                            std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                             static_cast<std::size_t>(xcb_get_property_value_length(reply.get())))};
  auto icon = decodeIcon(bytes, kIconSize);
  if (!icon) return nullptr;
  // The decoded RGBA pixels are moved into the shared image without a copy.
  return std::make_shared<ImageData>(ImageData{icon->width, icon->height, std::move(icon->rgba)});
}

}  // namespace lumora::platform::x11
