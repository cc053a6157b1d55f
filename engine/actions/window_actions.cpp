/*
 * Implements the window actions as coroutines. Each checks the record on the calling executor,
 * packs its accessibility step into a named closure and awaits offMain, so platform calls run on
 * the manipulation queue. The caller then resumes to update the record's minimized and hidden
 * flags. Closures capture AXElement copies and plain values, never the record itself. Checks that
 * can fail early (owner present, close button, finite geometry) run before anything is queued.
 * Composite actions such as restore and unhide await bringToFront after their own step, so its
 * calls follow theirs on the queue.
 */
#include "engine/actions/window_actions.h"

#include <utility>

#include "engine/accessibility/ax_element.h"
#include "engine/actions/ax_value_conversion.h"
#include "engine/actions/manipulation_queue.h"
#include "engine/model/errors.h"
#include "platform/platform.h"

namespace vitrail::actions {
namespace {

namespace platform = lumora::platform;
namespace ax = lumora::platform::ax;
using lumora::runtime::Task;

// Every WindowManipulationError leaves through this exception type, and tests match on its code.
[[noreturn]] void fail(WindowManipulationError error) { throw WindowManipulationErrorException(error); }

AXElement windowElement(const CapturedWindow& window) { return AXElement(window.axElement()); }
AXElement applicationElement(const CapturedWindow& window) { return AXElement(window.appAxElement()); }

// Prefers the button stored in the record and reads it from the window only when that is absent or
// null. Absence and a failed read both end in closeButtonNotFound. close calls this while building
// its closure, so the read happens on the caller's executor.
AXElement closeButtonOf(const CapturedWindow& window) {
  if (window.closeButton() && !window.closeButton()->isNull()) return AXElement(*window.closeButton());
  std::optional<AXElement> button = absentOnFailure([&] { return windowElement(window).closeButton(); });
  if (!button || button->isNull()) fail(WindowManipulationError::closeButtonNotFound);
  return *button;
}

// Presses the minimize button when the window has one (whatever the target); otherwise writes
// the minimized state.
void minimizeStep(const AXElement& element, bool target) {
  // A window without a readable minimize button falls back to the attribute write below.
  if (std::optional<AXElement> button = absentOnFailure([&] { return element.minimizeButton(); })) {
    button->performAction(ax::kActionPress);
    return;
  }
  element.setAttribute(ax::kMinimized, target);
}

// Makes the window key through the window server: its process to the front with the window, then
// the two event records that make the window key. Skipped when the platform lacks the calls.
void frontProcessWithWindow(Pid pid, WindowID window) {
  // The private server is looked up on the current platform at call time, so one a test installs
  // with ScopedPlatform sees these calls.
  platform::PrivateWindowServer& server = platform::current().privateWindowServer();
  std::optional<platform::ProcessSerialNumber> psn = server.getProcessForPID(pid);
  // Without a process serial number none of the three calls is made. The results of the other two
  // are ignored, so one missing call does not stop the next.
  if (!psn) return;
  server.setFrontProcessWithOptions(*psn, window, platform::kFrontProcessWithWindowOptions);
  // Record 1 is posted before record 2, and tests assert that order.
  server.postEventRecordTo(*psn, platform::makeEventRecord(window, 1));
  server.postEventRecordTo(*psn, platform::makeEventRecord(window, 2));
}

// Runs entirely on the manipulation queue. It shows the app, clears minimized, brings the process
// forward through the window server, then raises the window, makes it main and activates the
// owner.
void bringToFrontOffMain(const platform::RunningApplicationPtr& app, const AXElement& element, Pid pid,
                         WindowID window) {
  if (app->isHidden()) app->unhide();
  // Tests show no minimized write for a window that reads as not minimized, nor for a read that
  // goes unanswered.
  if (absentOnFailure([&] { return element.isMinimized(); })) element.setAttribute(ax::kMinimized, false);
  frontProcessWithWindow(pid, window);
  // For a hung owner this raise is the first step that throws, so bringToFront's flag updates are
  // never reached.
  element.performAction(ax::kActionRaise);
  element.setAttribute(ax::kMain, true);
  app->activate(0);
}

// Does nothing when the owner is gone.
void activateOwner(const CapturedWindow& window) {
  if (platform::RunningApplicationPtr app = window.ownerApplication()) app->activate(0);
}

// kHidden is written on the application element, not the window, so it applies to the whole owner.
Task<void> setOwnerHiddenAttribute(const CapturedWindow& window, bool hidden) {
  auto write = [element = applicationElement(window), hidden] { element.setAttribute(ax::kHidden, hidden); };
  co_await offMain(std::move(write));
}

// Reaching full screen by the zoom button keeps the window's own transition; without one the
// state is written directly.
void setFullScreen(const AXElement& element, bool target) {
  // Zoom is pressed only when it would change the state. At the target already, the attribute is
  // written with the target value, e.g. entering while in full screen writes AXFullScreen=true.
  std::optional<AXElement> zoom = element.zoomButton();
  if (zoom && element.isFullscreen() != target) {
    zoom->performAction(ax::kActionPress);
    return;
  }
  element.setAttribute(ax::kFullScreen, target);
}

template <class Geometry>
Task<void> setGeometry(const CapturedWindow& window, const char* attribute, Geometry geometry) {
  // Conversion runs before queuing, so NaN or infinity throws invalidValue with no accessibility
  // call made.
  std::optional<platform::AXValue> value = AXValueConversion::from(geometry);
  if (!value) fail(WindowManipulationError::invalidValue);
  auto write = [element = windowElement(window), attribute, value = *value] { element.setAttribute(attribute, value); };
  co_await offMain(std::move(write));
}

}  // namespace

Task<void> close(CapturedWindow window) {
  // closeButtonOf runs while the closure is built, so closeButtonNotFound is thrown before the
  // queue is used.
  auto press = [button = closeButtonOf(window)] { button.performAction(ax::kActionPress); };
  co_await offMain(std::move(press));
}

Task<void> bringToFront(CapturedWindow& window) {
  platform::RunningApplicationPtr app = window.ownerApplication();
  // Checked before queuing, so an ended owner throws with no accessibility call.
  if (!app) fail(WindowManipulationError::applicationNotFound);
  // Pointer, element copy, pid and id are captured by value, so the queued step never reads the
  // caller's record.
  auto bring = [app, element = windowElement(window), pid = window.ownerPID(), id = window.id()] {
    bringToFrontOffMain(app, element, pid, id);
  };
  co_await offMain(std::move(bring));
  // Reached only when the queued step did not throw, so a failure leaves both flags as they were.
  window.setOwnerHidden(false);
  window.setMinimized(false);
}

Task<void> minimize(CapturedWindow& window) {
  // The record's flag decides and the window is not read, so a stale record turns this into a
  // no-op.
  if (window.isMinimized()) co_return;
  auto step = [element = windowElement(window)] { minimizeStep(element, true); };
  co_await offMain(std::move(step));
  window.setMinimized(true);
}

Task<void> restore(CapturedWindow& window) {
  if (!window.isMinimized()) co_return;
  platform::RunningApplicationPtr app = window.ownerApplication();
  // Unhides on the caller before the queued step; bringToFront unhides again later if needed.
  if (app && app->isHidden()) app->unhide();
  auto step = [element = windowElement(window)] { minimizeStep(element, false); };
  co_await offMain(std::move(step));
  // bringToFront then clears minimized through the attribute when the window still reads
  // minimized, and brings process and window forward.
  if (app) app->activate(0);
  co_await bringToFront(window);
  window.setMinimized(false);
}

// The record's flag picks the branch; true means the window is now minimized.
Task<bool> toggleMinimize(CapturedWindow& window) {
  if (!window.isMinimized()) {
    co_await minimize(window);
    co_return true;
  }
  co_await restore(window);
  co_return false;
}

Task<void> hide(CapturedWindow& window) {
  if (window.isOwnerHidden()) co_return;
  co_await setOwnerHiddenAttribute(window, true);
  window.setOwnerHidden(true);
}

Task<void> unhide(CapturedWindow& window) {
  if (!window.isOwnerHidden()) co_return;
  co_await setOwnerHiddenAttribute(window, false);
  activateOwner(window);
  co_await bringToFront(window);
  window.setOwnerHidden(false);
}

Task<bool> toggleHidden(CapturedWindow& window) {
  // The target comes from the record. Showing also activates the owner and brings the window
  // forward, but hiding does neither.
  const bool target = !window.isOwnerHidden();
  co_await setOwnerHiddenAttribute(window, target);
  if (!target) {
    activateOwner(window);
    co_await bringToFront(window);
  }
  window.setOwnerHidden(target);
  co_return target;
}

// Unlike enterFullScreen, zoom is pressed whenever it exists, without reading the state first.
// Without zoom, the read state is inverted and written.
Task<void> toggleFullScreen(CapturedWindow window) {
  auto toggle = [element = windowElement(window)] {
    if (std::optional<AXElement> zoom = element.zoomButton()) {
      zoom->performAction(ax::kActionPress);
      return;
    }
    element.setAttribute(ax::kFullScreen, !element.isFullscreen());
  };
  co_await offMain(std::move(toggle));
}

Task<void> enterFullScreen(CapturedWindow window) {
  auto enter = [element = windowElement(window)] { setFullScreen(element, true); };
  co_await offMain(std::move(enter));
}

Task<void> exitFullScreen(CapturedWindow window) {
  auto leave = [element = windowElement(window)] { setFullScreen(element, false); };
  co_await offMain(std::move(leave));
}

Task<void> setPosition(CapturedWindow window, platform::Point position) {
  co_await setGeometry(window, ax::kPosition, position);
}

Task<void> setSize(CapturedWindow window, platform::Size size) { co_await setGeometry(window, ax::kSize, size); }

Task<void> setPositionAndSize(CapturedWindow window, platform::Point position, platform::Size size) {
  // A throw from setPosition ends this coroutine before setSize, so the size is neither converted
  // nor written. A bad size after a good position leaves the move done.
  co_await setPosition(window, position);
  co_await setSize(window, size);
}

// Runs on the caller, not on the queue, and does not wait for the owner to end.
void quit(const CapturedWindow& window, bool force) {
  platform::RunningApplicationPtr app = window.ownerApplication();
  if (!app) return;
  if (force) {
    app->forceTerminate();
  } else {
    app->terminate();
  }
}

}  // namespace vitrail::actions
