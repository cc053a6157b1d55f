#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/sim_desktop.h"
#include "platform/value.h"

// A scenario: a desktop and a timeline of what happens on it. The identifiers in a scenario (pids,
// window numbers, Space ids, banner numbers) are chosen by the scenario; the runner builds the
// desktop under them. The file format is described in docs/scenarios.md.
namespace lumora::platform::sim::scenario {

struct Display {
  DisplaySpec spec;
  std::vector<SpaceID> spaces;  // at least one
  SpaceID currentSpace = 0;
};

struct Window {
  WindowNumber number = 0;
  WindowSpec spec;
};

struct Application {
  Pid pid = 0;
  AppSpec app;
  bool active = false;
  bool hidden = false;
  std::optional<std::string> badge;
  std::vector<Window> windows;
};

// --- Faults (also timeline steps) ---

struct Hang {
  Pid pid = 0;
  std::optional<double> forSeconds;  // none: until unhung
};
struct Unhang {
  Pid pid = 0;
};
struct QuitAfterCalls {
  Pid pid = 0;
  int calls = 0;
};
struct DestroyWindowAfterReads {
  WindowNumber window = 0;
  int reads = 0;
};
struct PrivateCallSwitch {
  PrivateCall call = PrivateCall::axGetWindow;
  bool missing = true;
};
struct ObserverCreationSwitch {
  std::optional<Pid> pid;  // none: every process
  bool fails = true;
};
struct CaptureSwitch {
  std::optional<Pid> pid;  // with neither pid nor window: every window
  std::optional<WindowNumber> window;
  CaptureFault fault = CaptureFault::fail;
};
struct ShareableContentSwitch {
  ShareableContentFault fault = ShareableContentFault::fail;
  double delaySeconds = 0;
};
struct GlobalMonitorsSwitch {
  bool refused = true;
};
// Login-item registrations (or unregistrations) fail with `failure`; none: they work again.
struct LoginItemSwitch {
  SimLoginItems::Call call = SimLoginItems::Call::registerItem;
  std::optional<std::string> failure;
};
using Fault = std::variant<Hang, Unhang, QuitAfterCalls, DestroyWindowAfterReads, PrivateCallSwitch,
                           ObserverCreationSwitch, CaptureSwitch, ShareableContentSwitch, GlobalMonitorsSwitch,
                           LoginItemSwitch>;

struct StageManager {
  bool enabled = false;
  // With `enabled` false: the strip stays on screen (its buttons still answer accessibility)
  // while the preference reads off.
  bool stripStays = false;
  std::vector<std::vector<WindowNumber>> groups;
};

struct Desktop {
  std::vector<Display> displays;
  DockSpec dock;
  std::vector<DockItemSpec> dockItems;
  bool accessibility = true;
  bool screenRecording = true;
  bool withDock = true;
  bool withFinder = true;
  bool withWindowManager = true;
  bool withNotificationCenter = true;
  std::vector<AppSpec> installed;  // bundles that are not running at the start; pid: kept for the Dock's launch
  std::vector<Application> applications;
  StageManager stageManager;
  std::map<std::string, Value> userDefaults;
  std::vector<Fault> faults;
};

// --- Timeline steps ---

struct Advance {
  double seconds = 0;
};

// Where a pointer move goes: a point (top-left global coordinates), the centre of an application's
// Dock item, of a window, or of a Stage Manager strip button (0-based).
struct DockItemTarget {
  std::string bundleID;
};
struct WindowTarget {
  WindowNumber window = 0;
};
struct StageGroupTarget {
  std::size_t index = 0;
};
struct MovePointer {
  std::variant<Point, DockItemTarget, WindowTarget, StageGroupTarget> target;
};

struct Click {
  MouseButton button = MouseButton::left;
  std::uint64_t modifiers = 0;
};

struct Scroll {
  ScrollInput input;
};

// A drag with the left button: pressed at `from`, moved to `to` in small steps as a hand does,
// released there (top-left global coordinates).
struct Drag {
  Point from;
  Point to;
};

// A trackpad swipe: a began event, `events` changed events sharing `deltaY`, an ended event.
struct Swipe {
  double deltaY = 0;
  int events = 3;
};

struct Launch {
  std::string bundleID;
  Pid pid = 0;
  // The process starts, but the workspace's will-launch and did-launch never reach anyone.
  bool notificationsLost = false;
};

struct ApplicationChange {
  enum class Kind { activate, hide, unhide, terminate, relaunch };
  Kind kind = Kind::activate;
  Pid pid = 0;
};

struct ActivationPolicyChange {
  Pid pid = 0;
  ActivationPolicy policy = ActivationPolicy::regular;
};

struct CreateWindow {
  Pid pid = 0;
  Window window;
};

struct WindowChange {
  enum class Kind {
    close,
    move,
    resize,
    retitle,
    minimize,
    restore,
    enterFullScreen,
    exitFullScreen,
    space,
    focus,
    raise
  };
  Kind kind = Kind::close;
  WindowNumber window = 0;
  Point origin;                 // move
  Size size;                    // resize
  std::string title;            // retitle
  std::vector<SpaceID> spaces;  // space
};

struct SwitchSpace {
  SpaceID space = 0;
};

// The user switches the desktop between its light and dark appearance.
struct AppearanceChange {
  Appearance appearance = Appearance::light;
};

struct SystemEvent {
  enum class Kind { sleep, wake, lock, unlock, screensaverStart, screensaverStop };
  Kind kind = Kind::wake;
};

struct PermissionChange {
  std::optional<bool> accessibility;
  std::optional<bool> screenRecording;
};

struct BadgeChange {
  std::string bundleID;
  std::optional<std::string> label;  // none clears the badge
};

struct ShowBanner {
  WindowNumber number = 0;
  std::string title;
};

struct DismissBanner {
  WindowNumber number = 0;
};

struct FaultChange {
  Fault fault;
};

struct StageManagerChange {
  StageManager stageManager;
};

// A user-defaults key set to a value, or removed (none).
struct DefaultsChange {
  std::string key;
  std::optional<Value> value;
};

struct Print {
  enum class What { snapshot, displays, applications, windows, defaults, comment };
  What what = What::snapshot;
  std::string comment;
};

// --- Client steps: played by whoever runs on the desktop, through ScenarioRunner::onClientStep ---

// The engine's steps.
struct SetTracking {
  bool on = true;
};
struct SetBadgePolling {
  bool on = true;
};
struct PrintEngine {};

// The application's steps.
struct StatusItemClick {};
// An item of the menu opened last, by its title.
struct ChooseMenuItem {
  std::string title;
};
// A button of the application's frontmost own window, by its visible title.
struct PressButton {
  std::string title;
};
// The close button of one of the application's own windows, by the window's title.
struct CloseOwnWindow {
  std::string title;
};
struct QuitApplication {};
// The pointer onto a card of the preview panel (counted from 1 in display order), leaving the card
// it was on first.
struct PointerToCard {
  int card = 1;
};
// A click on a card of the preview panel (counted from 1): the pointer goes there first.
struct ClickCard {
  int card = 1;
};
// A click on one of a card's window-control buttons: the pointer goes onto the card first, which
// shows them, then onto the button.
struct ClickCardButton {
  enum class Button { close, minimize, zoom };
  int card = 1;
  Button button = Button::close;
};
// A picture of the desktop; `file` is relative (no "..") and resolves against the player's output folder.
struct Screenshot {
  enum class Subject { desktop, panel };
  std::string file;
  Subject subject = Subject::desktop;
};
struct PrintApplication {};
// A setting changed through the application's settings model, as its control in the settings
// window changes it (an open window and everything bound to the setting follow).
struct ChangeSetting {
  std::string key;
  Value value;
};
// A view with an overlay bound to a switch. With a placement, a new view appears with its switch
// on (the view shown before, if any, disappears first); `switchOnly` turns the switch of the view
// on screen on or off.
struct OverlayChange {
  enum class Anchor { aboveCenter, origin, aligned, frame, center };
  enum class Horizontal { leading, center, trailing };
  enum class Vertical { top, center, bottom };
  enum class Visibility { always, lockScreenOnly, unlockedOnly };
  bool switchOnly = false;
  bool enabled = true;
  Anchor anchor = Anchor::center;
  double offset = 0;  // aboveCenter
  Point origin;  // origin: from the screen's origin
  Horizontal horizontal = Horizontal::center;  // aligned
  Vertical vertical = Vertical::center;  // aligned
  double padding = 0;  // aligned
  Rect frame;  // frame: absolute screen coordinates, y upwards
  Visibility visibility = Visibility::always;
  std::string text = "Lumora 2";  // what the overlay shows
};

using ClientStep = std::variant<StatusItemClick, ChooseMenuItem, PressButton, CloseOwnWindow, QuitApplication,
                                PointerToCard, ClickCard, ClickCardButton, Screenshot, PrintApplication, OverlayChange,
                                ChangeSetting,
                                SetTracking, SetBadgePolling, PrintEngine>;

using StepAction =
    std::variant<Advance, MovePointer, Click, Drag, Scroll, Swipe, Launch, ApplicationChange, ActivationPolicyChange,
                 CreateWindow, WindowChange, SwitchSpace, AppearanceChange, SystemEvent, PermissionChange,
                 BadgeChange, ShowBanner, DismissBanner, FaultChange, StageManagerChange, DefaultsChange, Print,
                 ClientStep>;

struct Step {
  std::string path;  // "timeline[3]", for messages
  StepAction action;
};

}  // namespace lumora::platform::sim::scenario

namespace lumora::platform::sim {

struct Scenario {
  scenario::Desktop desktop;
  std::vector<scenario::Step> timeline;
};

}  // namespace lumora::platform::sim
