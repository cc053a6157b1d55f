#pragma once

// The backend's picture of the X session: every managed client window with what its properties and
// the window manager say, the stacking order, the active window, desktops, monitors and the
// applications the windows group into. The connection's reader thread keeps it current; the seam's
// services answer from it. Plain data with the rules that derive the seam's terms from X's; no X
// calls, so it is tested without a server.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/x11/desktop_entries.h"
#include "platform/x11/property_decoders.h"

namespace lumora::platform::x11 {

using WindowId = std::uint32_t;

// Numbers the backend hands out where a process id is missing or taken: beyond the kernel's
// largest process id (2^22), so they never name a real process.
inline constexpr Pid kFirstSyntheticPid = 0x40000000;

// _NET_WM_WINDOW_TYPE, the first type the backend knows; none set reads as normal (dialog for a
// transient window), as EWMH says.
enum class WindowType { normal, dialog, utility, toolbar, menu, splash, dock, desktop, notification, other };

struct WindowStates {
  bool hidden = false;  // minimized
  bool maximizedVert = false;
  bool maximizedHorz = false;
  bool fullscreen = false;
  bool above = false;
  bool below = false;
  bool skipTaskbar = false;
  bool skipPager = false;
  bool sticky = false;
  friend bool operator==(const WindowStates&, const WindowStates&) = default;
};

// _NET_WM_ALLOWED_ACTIONS; a window manager that does not set it allows everything.
struct AllowedActions {
  bool close = true;
  bool minimize = true;
  bool maximize = true;
  bool fullscreen = true;
  friend bool operator==(const AllowedActions&, const AllowedActions&) = default;
};

inline constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

struct ClientWindow {
  WindowId id = 0;
  WindowId frame = 0;  // the top-level window that holds it (itself when not reparented)
  std::string title;
  WmClass wmClass;
  Pid pid = 0;  // the process it belongs to (see ApplicationRegistry for the application's)
  WindowType type = WindowType::normal;
  WindowStates states;
  AllowedActions actions;
  std::uint32_t desktop = 0;
  PixelRect client;  // the client area in root coordinates
  FrameExtents extents;
  std::optional<PixelRect> iconGeometry;
  std::optional<Strut> strut;
  bool viewable = false;  // mapped, with every ancestor mapped
  bool transient = false;
  std::uint32_t opacity = 0xFFFFFFFF;

  // The window with the window manager's decorations, in root coordinates.
  PixelRect frameRect() const;
  // A window a taskbar shows: normal or dialog type, not skipped.
  bool isShownByTaskbars() const;
  bool isMinimized() const { return states.hidden; }
};

// An application as docks show it: the windows of every process whose desktop file (else WM_CLASS
// class) is the same, across processes.
struct Application {
  Pid pid = 0;  // the oldest process when the application appeared; kept while it runs
  std::string key;
  std::string bundleID;  // the desktop file's id, else the class, else "pid.<pid>"
  std::string name;
  std::optional<std::string> bundleURL;  // file:// URL of the desktop file
  std::string url;  // what the Dock's items carry: the bundle URL, else one naming the class
  std::vector<WindowId> windows;  // in the order they appeared
  WindowId lastActive = 0;  // its most recently active window
  bool hidden = false;
  std::set<WindowId> minimizedByHide;  // windows the hide minimized, restored on unhide
  bool isDock = false;
};

// One X output as RandR reports it (a monitor of RandR 1.5).
struct Monitor {
  std::uint32_t id = 0;  // the monitor's name atom: stable while the session lasts
  PixelRect rect;
  bool primary = false;
};

// What changed in the model, in the order the platform reports it.
struct ModelChange {
  enum class Kind {
    applicationLaunched,
    applicationTerminated,
    applicationActivated,
    applicationDeactivated,
    applicationHidden,
    applicationShown,
    windowCreated,
    windowDestroyed,
    windowMoved,
    windowResized,
    titleChanged,
    windowMinimized,
    windowDeminimized,
    focusedWindowChanged,  // the application's main and focused window
    spaceChanged,
  };
  Kind kind;
  Pid application = 0;
  WindowId window = 0;
  friend bool operator==(const ModelChange&, const ModelChange&) = default;
};

// Keeps the applications the windows group into. An application's pid stays what it was when it
// appeared while any of its windows lives, so the engine, which keys everything by pid, sees one
// application throughout; it terminates with its last window. A process whose windows name two
// applications (two classes) gives the second a number beyond any process id
// (kFirstSyntheticPid and up), as does a client whose process is unknown.
class ApplicationRegistry {
 public:
  // Returns the application's pid and whether it is new.
  std::pair<Pid, bool> add(const ClientWindow& window, const DesktopEntryIndex& entries);
  // Returns the application's pid and whether it ended with this window.
  std::pair<Pid, bool> remove(WindowId window);
  const Application* find(Pid pid) const;
  Application* find(Pid pid);
  const Application* ofWindow(WindowId window) const;
  Pid pidOfWindow(WindowId window) const;
  const std::map<Pid, Application>& all() const { return applications_; }
  // Applications in the order they appeared.
  std::vector<Pid> inLaunchOrder() const { return launchOrder_; }

 private:
  std::map<Pid, Application> applications_;
  std::map<std::string, Pid, std::less<>> byKey_;
  std::map<WindowId, Pid> byWindow_;
  std::vector<Pid> launchOrder_;
  Pid nextSyntheticPid_ = kFirstSyntheticPid;
};

// From the server's pixels to the seam's points and back. Points are pixels divided by the
// session's scale (Xft.dpi / 96, as toolkits scale), measured from the primary monitor's top-left
// corner, which is the origin of top-left global coordinates.
struct CoordinateSpace {
  double scale = 1.0;
  std::int32_t originX = 0;
  std::int32_t originY = 0;

  Rect toPoints(const PixelRect& r) const;
  Point toPoints(std::int32_t x, std::int32_t y) const;
  std::int32_t toPixelsX(double x) const;
  std::int32_t toPixelsY(double y) const;
  std::int32_t toPixels(double length) const;
};

struct DesktopModel {
  std::map<WindowId, ClientWindow> windows;
  std::vector<WindowId> stacking;  // bottom to top (_NET_CLIENT_LIST_STACKING)
  WindowId activeWindow = 0;
  std::uint32_t currentDesktop = 0;
  std::uint32_t numberOfDesktops = 1;
  std::vector<PixelRect> workAreas;  // per desktop
  std::vector<Monitor> monitors;
  PixelRect root;
  bool windowManagerPresent = false;
  std::string windowManagerName;
  double scale = 1.0;  // device pixels per point
  bool scaleFixed = false;  // given by the application, not read from Xft.dpi
  ApplicationRegistry applications;
  DesktopEntryIndex desktopEntries;

  const ClientWindow* window(WindowId id) const;
  // Client windows front to back.
  std::vector<const ClientWindow*> frontToBack() const;
  bool isOnCurrentDesktop(const ClientWindow& w) const;
  // On screen: mapped, on the current desktop and not minimized.
  bool isOnScreen(const ClientWindow& w) const;
  // The application of the active window.
  std::optional<Pid> activeApplication() const;
  // The application's main window: its most recently active one still present, else its frontmost.
  WindowId mainWindow(const Application& app) const;
  // The primary monitor (the one RandR marks, else the first), the root when none is known.
  PixelRect primaryMonitor() const;
  CoordinateSpace coordinates() const;

  // --- Updates: each returns what changed, for the platform to report ---
  // A window the window manager manages now; its application launches with its first window.
  std::vector<ModelChange> addWindow(ClientWindow window);
  // New facts about a known window (an unknown one is ignored).
  std::vector<ModelChange> updateWindow(const ClientWindow& window);
  std::vector<ModelChange> removeWindow(WindowId id);
  std::vector<ModelChange> setActiveWindow(WindowId id);
  std::vector<ModelChange> setCurrentDesktop(std::uint32_t desktop);
  // The application hid (its windows were minimized for it) or showed again.
  std::vector<ModelChange> setApplicationHidden(Pid pid, bool hidden, std::set<WindowId> minimized = {});

 private:
  // The active window `id` is in place; `before` was the active application.
  std::vector<ModelChange> activate(std::optional<Pid> before, WindowId id);
};

}  // namespace lumora::platform::x11
