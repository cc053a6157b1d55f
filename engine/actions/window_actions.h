#pragma once

#include "engine/model/captured_window.h"
#include "platform/geometry.h"
#include "runtime/task.h"

// The window actions of a CapturedWindow: close, bring to front, minimize and restore, hide and
// show the owning application, full screen, move and resize, quit the owner.
//
// Form: free functions taking the record, awaited by the caller
// (`co_await actions::minimize(window)`). The record stays a plain value in engine/model; the
// actions that keep a visible state on it (`isMinimized`, `isOwnerHidden`) take the caller's copy
// by reference and update it after the platform work succeeded — the caller awaits the task
// before that copy goes. The others take the record by value.
//
// Every accessibility call runs on the manipulation queue (see offMain), so all window actions of
// the process run one after the other in the order they were issued. Errors are thrown:
// WindowManipulationErrorException for a missing application, close button or unrepresentable
// value, and AccessibilityErrorException(operationFailed) when a write or action meets a target
// that does not answer (-25204). Other failures of writes and actions are ignored, so a record's
// flag may be updated although the window did not change.
namespace vitrail::actions {

// Presses the window's close button (the record's own, else the one read from the window now).
lumora::runtime::Task<void> close(CapturedWindow window);

// Unhides the owner, un-minimizes the window, brings process and window to the front through the
// window server when it offers the private calls, raises the window, makes it main and activates
// the owner. Afterwards the record reads neither minimized nor owner-hidden.
lumora::runtime::Task<void> bringToFront(CapturedWindow& window);

lumora::runtime::Task<void> minimize(CapturedWindow& window);
lumora::runtime::Task<void> restore(CapturedWindow& window);
// The new minimized state.
lumora::runtime::Task<bool> toggleMinimize(CapturedWindow& window);

lumora::runtime::Task<void> hide(CapturedWindow& window);
lumora::runtime::Task<void> unhide(CapturedWindow& window);
// The new hidden state.
lumora::runtime::Task<bool> toggleHidden(CapturedWindow& window);

lumora::runtime::Task<void> toggleFullScreen(CapturedWindow window);
lumora::runtime::Task<void> enterFullScreen(CapturedWindow window);
lumora::runtime::Task<void> exitFullScreen(CapturedWindow window);

lumora::runtime::Task<void> setPosition(CapturedWindow window, lumora::platform::Point position);
lumora::runtime::Task<void> setSize(CapturedWindow window, lumora::platform::Size size);
// The size is not written when the move failed.
lumora::runtime::Task<void> setPositionAndSize(CapturedWindow window, lumora::platform::Point position,
                                               lumora::platform::Size size);

// Asks the owning application to quit (forcibly when `force`); does nothing when it no longer
// runs. Whether it quits shows later in the process events.
void quit(const CapturedWindow& window, bool force);

}  // namespace vitrail::actions
