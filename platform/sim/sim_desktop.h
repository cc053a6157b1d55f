#pragma once

// The simulated desktop: a deterministic model of everything the system reads and acts on,
// answering the platform seam from plain data and reacting like the real platform (workspace
// and accessibility notifications, window-list rows, captures).
//
// Threading: the world lives behind one mutex, so every call here and every seam call may come
// from any thread. The mutex is never held while calling out: notifications are posted, hung
// calls wait and handlers run only after it is released.
//
// Bad input: a call naming a process, window, display or Space the world does not have throws
// std::invalid_argument with a message naming it, and changes nothing.
//
// Identifiers: a caller may choose the pid of a launch (`AppSpec::pid`), the number of a window
// (`WindowSpec::number`) or banner, and the id of a Space (`DisplaySpec::space`, `addSpace`). One
// that is taken is refused with std::invalid_argument and nothing changes: a pid of a process
// that runs or ran, or that an installed bundle keeps for its launch; a number of a window that
// exists or existed (the window server never reuses one); an id of a Space. Without a choice the
// desktop hands out the next free identifier of its own: pids from 301, window numbers from 1001,
// Space ids from 1.
//
// Time: the desktop has no runtime of its own. Every call that needs one (posting observer
// callbacks to the main executor, completing the shareable-content query on the pool, a hung
// call consuming its messaging timeout, "hung until" deadlines) uses `runtime::current()` at
// the moment of the call, so a test installs its virtual runtime with `runtime::ScopedRuntime`.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/clock.h"

namespace lumora::platform {
class LocalNotificationCenter;
}

namespace lumora::platform::sim {

class SimUserDefaults;
class SimApplicationPreferences;
class SimLoginItems;
class SimEvents;
class SimOwnApplication;

// ---------------------------------------------------------------------------------------------
// Configuration values

// The Dock's position on the primary display.
enum class DockEdge { bottom, left, right };

// The system processes the desktop knows by bundle identifier.
inline constexpr const char* kBundleDock = "com.apple.dock";
inline constexpr const char* kBundleWindowManager = "com.apple.WindowManager";
inline constexpr const char* kBundleFinder = "com.apple.finder";
inline constexpr const char* kBundleNotificationCenter = "com.apple.notificationcenterui";

// Their pids, the same on every desktop; a desktop without one of them leaves its pid free.
inline constexpr Pid kDockPid = 301;
inline constexpr Pid kFinderPid = 302;
inline constexpr Pid kWindowManagerPid = 303;
inline constexpr Pid kNotificationCenterPid = 304;

struct DockSpec {
  DockEdge edge = DockEdge::bottom;
  // Thickness of the Dock strip in points; the screens' visible frames leave it out.
  double size = 64;
};

struct DisplaySpec {
  DisplayID id = 1;
  // Top-left global coordinates; the first display is the primary and sits at (0, 0).
  Rect frame{{0, 0}, {1440, 900}};
  double backingScaleFactor = 2.0;
  // The Space the display starts with. None: the desktop's next free Space id.
  std::optional<SpaceID> space{};
};

// Height of the menu bar on every display.
inline constexpr double kMenuBarHeight = 25;

// An application bundle: what launching it starts and what the Dock shows for it.
struct AppSpec {
  std::string bundleID;
  std::string name;
  // Empty: "file:///Applications/<name>.app/".
  std::string bundleURL{};
  ActivationPolicy policy = ActivationPolicy::regular;
  bool finishedLaunching = true;
  // Null: a generated icon.
  Image icon{};
  // The pid the launch starts the process under; none: the desktop's next free pid. An installed
  // bundle keeps it for the launch the Dock makes; any launch of the bundle uses it up. The
  // desktop's records of processes (`ProcessState::app`) hold none.
  std::optional<Pid> pid{};
};

struct WindowSpec {
  std::string title{};
  Rect frame{{100, 100}, {800, 600}};  // top-left global coordinates
  std::int32_t layer = 0;  // kCGWindowLayer (0: normal windows; negative: desktop elements)
  double alpha = 1.0;
  std::int32_t level = 0;  // what the private level query answers
  bool minimized = false;
  bool fullScreen = false;
  // None: the current Space of the display under the window's centre (the primary when none).
  // An empty list: the window server lists no Space for the window.
  std::optional<std::vector<SpaceID>> spaces{};
  // None: the element has no "AXSubrole".
  std::optional<std::string> subrole = std::string("AXStandardWindow");
  bool hasCloseButton = true;
  bool hasMinimizeButton = true;
  bool hasZoomButton = true;
  // False: the window is missing from its application's "AXWindows" and only a remote-token
  // element (brute force) reaches it.
  bool listedInWindows = true;
  // The number a remote token names (normally 0…999). None: the process's next free number.
  std::optional<std::uint64_t> elementNumber{};
  // Listed by the window server on an active Space, yet never on screen.
  bool ghost = false;
  // Opening the window makes it its application's main and focused window.
  bool becomesMain = true;
  // The window number. None: the window server's next free number.
  std::optional<WindowNumber> number{};
};

// One window as the world holds it.
struct WindowState {
  WindowNumber number = 0;
  Pid owner = 0;
  WindowSpec spec;  // spec.spaces is always resolved; spec.elementNumber and spec.number always set
  bool isOnScreen = false;
  // Its application's main window, which is also the application's focused window.
  bool isMain = false;
};

// One process as the world holds it.
struct ProcessState {
  Pid pid = 0;
  AppSpec app;
  bool active = false;
  bool hidden = false;
  bool terminated = false;
  std::vector<WindowNumber> windows;  // in opening order
};

// A Dock item the user keeps in the Dock. Application items name a bundle that is installed
// (or running); the others carry their own title and URL.
struct DockItemSpec {
  enum class Kind { application, folder, file };
  Kind kind = Kind::application;
  std::string bundleID{};  // application items
  std::string title{};     // folder and file items
  std::string url{};       // folder and file items
};

// The Dock lays its items out in one row along its edge of the primary display: each item
// `kDockItemSize` square, `kDockItemSpacing` apart (and from the strip's ends), centred in the
// Dock's thickness; the strip itself is centred along the edge, so it grows from the middle as
// applications launch. Persistent items come first, then running regular applications that are
// not kept in the Dock (in launch order), then a separator and the trash.
inline constexpr double kDockItemSize = 48;
inline constexpr double kDockItemSpacing = 4;

// The Dock as a person sees it: its strip on the primary display and its items in order.
struct DockItemView {
  enum class Kind { application, folder, file, separator, trash };
  Kind kind = Kind::application;
  std::string title{};  // empty for the separator
  std::optional<std::string> bundleID{};  // application items
  Rect frame{};  // top-left global coordinates
  std::optional<std::string> badge{};
  bool running = false;  // application items whose application runs
  Image icon{};  // the bundle's own icon; null for a generated one
};

struct DockView {
  DockEdge edge = DockEdge::bottom;
  Rect frame{};  // the strip, top-left global coordinates
  std::vector<DockItemView> items{};
};

// A Stage Manager group: the windows one strip button stands for.
struct StageGroup {
  std::vector<WindowNumber> windows;
};

// The strip's buttons sit at the left edge of the primary display: `kStageButtonSize` square,
// `kStageButtonInset` from the left, the first `kStageButtonSpacing` below the menu bar and each
// next one `kStageButtonSpacing` below the previous.
inline constexpr double kStageButtonSize = 120;
inline constexpr double kStageButtonSpacing = 16;
inline constexpr double kStageButtonInset = 8;

// ---------------------------------------------------------------------------------------------
// Faults

enum class CaptureFault { none, fail, blurry };

enum class ShareableContentFault { none, fail, delay, never };

// The private window-server and accessibility calls that can be made missing.
enum class PrivateCall {
  copyManagedDisplaySpaces,
  copyWindowsWithOptionsAndTags,
  copySpacesForWindows,
  copyWindowProperty,
  getWindowLevel,
  hwCaptureWindowList,
  getProcessForPID,
  setFrontProcessWithOptions,
  postEventRecordTo,
  spaceCreate,
  spaceSetAbsoluteLevel,
  showSpaces,
  spaceAddWindowsAndRemoveFromSpaces,
  axGetWindow,
  axCreateWithRemoteToken,
};

// ---------------------------------------------------------------------------------------------
// Records of what the system asked the platform to do

struct FrontProcessCall {
  Pid pid = 0;
  WindowNumber window = 0;
  std::uint32_t options = 0;
};

struct PostedEventRecord {
  Pid pid = 0;
  WindowNumber window = 0;
  std::uint8_t sequence = 0;
};

// A Space made through the private Space calls (the overlay), with what was done to it.
struct OverlaySpace {
  SpaceID id = 0;
  std::int32_t absoluteLevel = 0;
  bool shown = false;
  std::vector<WindowNumber> windows;
};

// Accessibility calls made through the seam, element creations included, by operation name
// ("copyAttributeValue", "createWithRemoteToken", ...).
struct AXCallStats {
  std::uint64_t total = 0;
  std::map<std::string, std::uint64_t> byOperation;
};

// Told of an accessibility notification on its way into an observer's callback.
using AccessibilityDeliveryObserver =
    std::function<void(Pid pid, const Element& element, const std::string& notification)>;

// ---------------------------------------------------------------------------------------------

// The desktop a new SimDesktop shows: the displays (one Space each), the Dock, and the system
// processes, launched in the order Dock, Finder, WindowManager, Notification Center under their
// fixed pids (`kDockPid` …). The Finder is kept in the Dock and starts active; none of them has a
// window. Stage Manager starts off.
//
// The Dock sees the input injected through `eventsSim()`: a left click (button down and up) on
// one of its items presses the item as `clickDock` does. A click on one of the application's own
// windows does not reach it; modifier keys make no difference.
struct SimDesktopOptions {
  std::vector<DisplaySpec> displays{DisplaySpec{}};
  DockSpec dock{};
  // Each system process can also be terminated later.
  bool withDock = true;
  bool withFinder = true;
  bool withWindowManager = true;
  bool withNotificationCenter = true;
  bool accessibilityTrusted = true;
  bool screenRecordingGranted = true;
};

class SimDesktop final : public Platform {
 public:
  explicit SimDesktop(SimDesktopOptions options = {});
  ~SimDesktop() override;
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // --- Platform ---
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

  // --- Peripherals and centers, for tests and scenarios ---
  SimUserDefaults& userDefaultsSim();
  SimApplicationPreferences& applicationPreferencesSim();
  SimLoginItems& loginItemsSim();
  SimEvents& eventsSim();
  SimOwnApplication& ownApplicationSim();
  LocalNotificationCenter& workspaceCenterSim();
  LocalNotificationCenter& defaultCenterSim();
  LocalNotificationCenter& distributedCenterSim();

  // --- Displays and Spaces ---
  // Each display starts with one Space, its current one. Adding a display gives it one Space.
  void addDisplay(const DisplaySpec& display);
  void setDock(const DockSpec& dock);
  std::vector<DisplaySpec> displays() const;
  // A new Space at the end of the display's Spaces, under `space` when given.
  SpaceID addSpace(DisplayID display, std::optional<SpaceID> space = std::nullopt);
  // Makes `space` the display's current Space; posts the active-Space change on the workspace
  // center when the Space changed.
  void switchSpace(DisplayID display, SpaceID space);
  SpaceID currentSpace(DisplayID display) const;
  std::vector<SpaceID> spaces(DisplayID display) const;

  // --- Processes ---
  // Registers a bundle without starting it (Dock items, "bundle identifier at URL"). With
  // `app.pid`, the bundle keeps that pid for its launch.
  void install(const AppSpec& app);
  // Starts a process (under `app.pid` when given): will-launch, then did-launch on the workspace
  // center (did-launch waits until the application has finished launching). Not activated.
  // Installs the bundle.
  Pid launch(const AppSpec& app);
  // A launch whose workspace notifications are lost: the process starts and the workspace lists
  // it, but neither will-launch nor did-launch is posted.
  Pid launchUnannounced(const AppSpec& app);
  // Ends a process: its windows go (no destroyed notifications: the process is gone), its
  // elements turn invalid, its observers stop, its Dock badge goes; did-terminate is posted.
  // When it was active, the next application becomes active: the owner of the frontmost
  // on-screen window of another regular application, else the Finder.
  void terminate(Pid pid);
  // Terminates the process (when running) and launches its bundle again under the next free pid.
  Pid relaunch(Pid pid);
  // Unhides a hidden application, brings its main window to the front, deactivates the active
  // application (did-deactivate) and activates this one (did-activate).
  void activate(Pid pid);
  // AXApplicationHidden to observers and did-hide; hiding the active application deactivates it
  // and activates the next one (as `terminate` chooses it).
  void hide(Pid pid);
  void unhide(Pid pid);
  void setActivationPolicy(Pid pid, ActivationPolicy policy);
  void setFinishedLaunching(Pid pid, bool finished);
  std::optional<ProcessState> process(Pid pid) const;
  std::optional<Pid> pidForBundle(const std::string& bundleID) const;
  std::optional<Pid> frontmostPid() const;
  // The application whose menus the menu bar shows: the regular application activated last and
  // still running. An accessory application (this one) has no menu bar of its own, so the menu bar
  // stays with the one that had it while such an application is frontmost.
  std::optional<Pid> menuBarOwnerPid() const;
  std::optional<Pid> dockPid() const;
  std::optional<Pid> finderPid() const;
  std::optional<Pid> windowManagerPid() const;
  std::optional<Pid> notificationCenterPid() const;

  // --- Windows ---
  // Opens a window at the front of the z-order and fires "AXWindowCreated" (then, when it
  // becomes main, "AXMainWindowChanged" and "AXFocusedWindowChanged").
  WindowNumber openWindow(Pid owner, const WindowSpec& window);
  // Destroys the window; fires "AXUIElementDestroyed" with the window's element.
  void closeWindow(WindowNumber window);
  void setWindowTitle(WindowNumber window, const std::string& title);
  void setWindowFrame(WindowNumber window, const Rect& frame);
  // Minimizing hands main to the application's next window; restoring raises the window and
  // makes it main.
  void setWindowMinimized(WindowNumber window, bool minimized);
  // A full-screen window covers its display; leaving full screen restores its frame.
  void setWindowFullScreen(WindowNumber window, bool fullScreen);
  // Makes the window its application's main and focused window.
  void focusWindow(WindowNumber window);
  void raiseWindow(WindowNumber window);
  void setWindowSpaces(WindowNumber window, const std::vector<SpaceID>& spaces);
  void setWindowGhost(WindowNumber window, bool ghost);
  void setWindowListed(WindowNumber window, bool listedInWindows);
  void setWindowAlpha(WindowNumber window, double alpha);
  void setWindowLevel(WindowNumber window, std::int32_t level);
  std::optional<WindowState> window(WindowNumber window) const;
  // Every window, front to back.
  std::vector<WindowState> windows() const;

  // --- The Dock ---
  void setDockPersistentItems(const std::vector<DockItemSpec>& items);
  // Badge ("AXStatusLabel") of an application's Dock item; none clears it.
  void setDockBadge(const std::string& bundleID, const std::optional<std::string>& label);
  // Frame of the application's Dock item (top-left global coordinates), if it has one.
  std::optional<Rect> dockItemFrame(const std::string& bundleID) const;
  // What the Dock does with a click at a point (top-left global coordinates): the item there is
  // pressed (its application activated, or launched and activated; a folder or file opened).
  // Nothing happens off the items or without a Dock. Clicks injected through `eventsSim()` reach
  // the Dock by themselves.
  void clickDock(Point topLeft);
  // What the Dock shows now; none while the Dock does not run. Reads no accessibility, so it
  // neither counts as a call nor meets the faults of one.
  std::optional<DockView> dockView() const;

  // --- Stage Manager ---
  // Turns Stage Manager on or off: the strip shows its buttons only while on, and the switch
  // "GloballyEnabled" of the application preferences domain "com.apple.WindowManager" follows.
  void setStageManagerEnabled(bool enabled);
  void setStageManagerGroups(const std::vector<StageGroup>& groups);
  // Frame of the strip's button `index` (top-left global coordinates).
  static Rect stageButtonFrame(std::size_t index);
  // The groups the strip shows now, in button order: none while Stage Manager is off or the
  // WindowManager does not run.
  std::vector<StageGroup> visibleStageGroups() const;

  // --- Notification Center banners ---
  // A banner is a window of the Notification Center interface process at the top right of the
  // primary display (subrole "AXSystemDialog", layer 23, no buttons), numbered `number` when given.
  WindowNumber showBanner(const std::string& title, std::optional<WindowNumber> number = std::nullopt);
  void dismissBanner(WindowNumber banner);

  // --- System events ---
  void lockScreen();         // "com.apple.screenIsLocked" on the distributed center
  void unlockScreen();       // "com.apple.screenIsUnlocked"
  void startScreensaver();   // "com.apple.screensaver.didStart"
  void stopScreensaver();    // "com.apple.screensaver.didStop"
  void sleep();              // will-sleep on the workspace center
  void wake();               // did-wake on the workspace center

  // --- Permissions ---
  // Without accessibility, global event monitors are refused too.
  void setAccessibilityTrusted(bool trusted);
  void setScreenRecordingGranted(bool granted);
  int accessibilityPromptCount() const;
  int screenRecordingPromptCount() const;

  // --- Faults ---
  // Every accessibility call on the process's elements waits out its messaging timeout and
  // answers -25204; with `until` (continuous time) the process answers again from then on.
  void hang(Pid pid, std::optional<runtime::Duration> until = std::nullopt);
  void unhang(Pid pid);
  // The process quits (as `terminate`) when `calls` more accessibility calls reached it.
  void quitAfterCalls(Pid pid, int calls);
  // The window is destroyed (as `closeWindow`) when `reads` more attribute reads reached it.
  void destroyWindowAfterReads(WindowNumber window, int reads);
  void setPrivateCallMissing(PrivateCall call, bool missing);
  // The private window-server framework does not open: looking up any of its symbols fails. The
  // calls themselves still answer, for callers that reach them without a lookup.
  void setSkyLightFrameworkMissing(bool missing);
  // Observer creation fails for the process (none: for every process).
  void setObserverCreationFails(std::optional<Pid> pid, bool fails);
  // Capture faults by window, by process, or for all (a window's own fault wins, then its
  // process's, then the global one).
  void setWindowCaptureFault(WindowNumber window, CaptureFault fault);
  void setProcessCaptureFault(Pid pid, CaptureFault fault);
  void setGlobalCaptureFault(CaptureFault fault);
  // `delay` applies to ShareableContentFault::delay.
  void setShareableContentFault(ShareableContentFault fault, runtime::Duration delay = {});

  // --- Records ---
  std::vector<std::string> openedURLs() const;
  std::vector<FrontProcessCall> frontProcessCalls() const;
  std::vector<PostedEventRecord> postedEventRecords() const;
  std::vector<OverlaySpace> overlaySpaces() const;
  AXCallStats axCallStats() const;
  void resetAXCallStats();
  // Told of every accessibility notification delivered to an observer, on the main thread just
  // before the observer's callback runs; an empty function stops the reports.
  void setAccessibilityDeliveryObserver(AccessibilityDeliveryObserver observer);

  // A window's picture as a capture returns it (blurry when so faulted); null when the capture
  // fails or the window does not exist.
  Image captureWindow(WindowNumber window) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::platform::sim
