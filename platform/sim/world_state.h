#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_element.h"
#include "runtime/clock.h"

namespace lumora::platform::sim {

// The platform's messaging timeout until the system-wide element is given one.
inline constexpr float kDefaultMessagingTimeout = 6.0f;

struct DisplayRecord {
  DisplaySpec spec;
  std::vector<SpaceID> spaces;
  SpaceID current = 0;
};

struct ProcessRecord {
  Pid pid = 0;
  AppSpec app;
  bool active = false;
  bool hidden = false;
  bool terminated = false;
  std::vector<WindowNumber> windows;  // opening order
  WindowNumber mainWindow = 0;        // also the focused window; 0: none
  std::uint64_t nextElementNumber = 1;
  // Faults.
  std::optional<runtime::Duration> hungUntil;  // continuous time; Duration::max(): for ever
  std::optional<int> callsBeforeQuit;
  CaptureFault captureFault = CaptureFault::none;
  bool observerCreationFails = false;
};

struct WindowRecord {
  WindowNumber number = 0;
  Pid owner = 0;
  WindowSpec spec;  // spaces and elementNumber resolved
  std::optional<int> readsBeforeDestroyed;
  CaptureFault captureFault = CaptureFault::none;
  std::optional<Rect> frameBeforeFullScreen;

  std::uint64_t elementNumber() const { return *spec.elementNumber; }
  const std::vector<SpaceID>& spaces() const { return *spec.spaces; }
  std::int32_t level() const { return spec.level; }
};

// Stable ids of Dock items (what a Dock item element's key names).
namespace dock_item_id {
inline constexpr std::uint64_t kRunningBase = std::uint64_t{1} << 32;  // + pid
inline constexpr std::uint64_t kSeparator = std::uint64_t{1} << 33;
inline constexpr std::uint64_t kTrash = kSeparator + 1;
}  // namespace dock_item_id

// One item of the Dock's list as the Dock shows it now.
struct DockItem {
  std::uint64_t id = 0;
  std::string subrole;
  std::optional<std::string> title;
  std::optional<std::string> url;
  std::optional<std::string> bundleID;
  Rect frame;
};

// What it takes to draw a window's capture, read under the world's mutex and drawn outside it.
struct PictureRequest {
  WindowNumber number = 0;
  Size size;
  std::string title;
  bool blurry = false;

  friend bool operator==(const PictureRequest&, const PictureRequest&) = default;
};

// Frame of the Stage Manager strip's button at `index` (top-left global coordinates).
Rect stageButtonFrame(std::size_t index);

// Accessibility operations as the desktop counts them; their names are the ax_op names.
enum class AXOperation : std::uint8_t {
  createApplication,
  createSystemWide,
  copyAttributeValue,
  setAttributeValue,
  performAction,
  getPid,
  setMessagingTimeout,
  copyElementAtPosition,
  createObserver,
  addNotification,
  removeNotification,
  isProcessTrusted,
  getWindow,
  createWithRemoteToken,
};
inline constexpr std::size_t kAXOperationCount = static_cast<std::size_t>(AXOperation::createWithRemoteToken) + 1;

// Accessibility calls counted per operation, cheap to count on every call.
struct AXCallCounts {
  std::uint64_t total = 0;
  std::array<std::uint64_t, kAXOperationCount> byOperation{};

  void count(AXOperation operation) {
    ++total;
    ++byOperation[static_cast<std::size_t>(operation)];
  }
  // By name, the operations never called left out.
  AXCallStats stats() const;
};

// The whole simulated world as plain data, with the queries derived from it. Not synchronised:
// `World` guards it.
struct WorldState {
  std::vector<DisplayRecord> displays;
  DockSpec dock;
  std::map<Pid, ProcessRecord> processes;  // terminated ones stay, for live reads of old objects
  std::vector<Pid> launchOrder;
  std::map<std::string, AppSpec> installed;  // by bundle identifier
  std::map<WindowNumber, WindowRecord> windows;
  // What window elements name: (owner, element number) → window in `windows` (whose nodes stay
  // put). Kept with `windows`.
  std::map<std::pair<Pid, std::uint64_t>, WindowRecord*> windowElements;
  // Numbers of windows that are gone: the window server never hands one out again.
  std::set<WindowNumber> retiredWindowNumbers;
  std::vector<WindowNumber> zOrder;  // front to back
  // The regular application activated last: the menu bar shows its menus.
  std::optional<Pid> menuBarOwner;
  std::vector<DockItemSpec> dockPersistentItems;
  std::map<std::string, std::string> badges;  // bundle identifier → label
  // The Dock item the left button went down on, until the button comes up.
  std::optional<ElementKey> dockPressedItem;
  bool stageManagerEnabled = false;
  std::vector<StageGroup> stageGroups;

  bool accessibilityTrusted = true;
  bool screenRecordingGranted = true;
  int accessibilityPrompts = 0;
  int screenRecordingPrompts = 0;

  std::map<ElementKey, float> messagingTimeouts;
  // Whether a fault that counts calls (ProcessRecord::callsBeforeQuit,
  // WindowRecord::readsBeforeDestroyed) was ever armed: until then no call needs to count.
  bool countdownFaultsArmed = false;
  std::set<PrivateCall> missingPrivateCalls;
  bool skyLightFrameworkMissing = false;
  bool observerCreationFailsForAll = false;
  CaptureFault globalCaptureFault = CaptureFault::none;
  ShareableContentFault shareableContentFault = ShareableContentFault::none;
  runtime::Duration shareableContentDelay{};
  std::vector<ScreenCapture::Completion> neverCompleted;

  std::vector<std::string> openedURLs;
  std::vector<FrontProcessCall> frontProcessCalls;
  std::vector<PostedEventRecord> postedEventRecords;
  std::vector<OverlaySpace> overlaySpaces;
  AXCallCounts axCalls;

  Pid nextPid = 301;
  WindowNumber nextWindowNumber = 1001;
  SpaceID nextSpaceID = 1;

  // --- Identifiers ---
  // What holds a pid, if anything: a process that runs or ran, or an installed bundle other than
  // `bundleID` that keeps the pid for its launch.
  const AppSpec* pidHolder(Pid pid, const std::string& bundleID) const;
  bool isSpaceTaken(SpaceID space) const;

  // --- Queries ---
  ProcessRecord* findProcess(Pid pid);
  const ProcessRecord* findProcess(Pid pid) const;
  // A process that runs (not terminated).
  ProcessRecord* liveProcess(Pid pid);
  const ProcessRecord* liveProcess(Pid pid) const;
  WindowRecord* findWindow(WindowNumber number);
  const WindowRecord* findWindow(WindowNumber number) const;
  // The window of a running process with this element number.
  WindowRecord* windowByElementNumber(Pid pid, std::uint64_t elementNumber);
  const WindowRecord* windowByElementNumber(Pid pid, std::uint64_t elementNumber) const;
  std::optional<Pid> pidForBundle(const std::string& bundleID) const;
  std::optional<Pid> activePid() const;

  const DisplayRecord& primary() const { return displays.front(); }
  DisplayRecord* findDisplay(DisplayID id);
  const DisplayRecord* findDisplay(DisplayID id) const;
  const DisplayRecord& displayAt(Point topLeft) const;  // the primary when none contains it
  std::set<SpaceID> activeSpaces() const;
  bool isOnActiveSpace(const WindowRecord& window) const;
  bool isOnScreen(const WindowRecord& window) const;

  // Everything the Dock shows now, in order, laid out along its edge. Built on the first look
  // after a change of what it shows.
  const std::vector<DockItem>& dockItems() const;
  // What the Dock shows has changed: the processes or their policies, the installed or pinned
  // applications, the Dock's edge or size, or the displays.
  void dockChanged() { dockItemsCache.reset(); }
  // The Dock strip (its list's frame) on the primary display, centred along the Dock's edge.
  Rect dockFrame() const;
  Rect dockStrip(std::size_t itemCount) const;

  // Whether the process is hung now, on the current runtime's continuous clock.
  bool isHung(const ProcessRecord& process) const;
  float messagingTimeout(const ElementKey& element) const;
  CaptureFault captureFault(const WindowRecord& window) const;
  // None when the window does not exist or its capture is made to fail.
  std::optional<PictureRequest> pictureOf(WindowNumber number) const;

 private:
  std::vector<DockItem> buildDockItems() const;

  // Guarded, as everything here, by the world's mutex; readers hold it too.
  mutable std::optional<std::vector<DockItem>> dockItemsCache;
};

}  // namespace lumora::platform::sim
