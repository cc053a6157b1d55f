#pragma once

#include <set>
#include <vector>

#include "engine/accessibility/ax_element.h"
#include "engine/discovery/record_history.h"
#include "engine/enumeration/window_enumerator.h"
#include "engine/model/captured_window.h"
#include "engine/model/cg_window_descriptor.h"
#include "platform/workspace.h"

namespace vitrail {

// The accessibility half of a discovery: the application's window elements, tied to window-list
// rows and sifted by the enumeration rules, and how each becomes a record.

// A window the accessibility half will build a record for.
struct AccessibilityCandidate {
  AXElement element;
  WindowID windowID = 0;
  CGWindowDescriptor descriptor;
};

// The application's real user windows whose numbers are not in `excluded`, each number once,
// in the order the enumerator lists their elements. Logs every accepted window at debug level.
// Makes accessibility calls: runs on the discovery queue.
std::vector<AccessibilityCandidate> findAccessibilityCandidates(
    const WindowEnumerator& enumerator, Pid pid, const std::set<WindowID>& excluded,
    const lumora::platform::RunningApplication& application);

// The record of a candidate, with `appElement` as its application element. Always one: whatever
// does not read takes its fallback. Makes accessibility calls: runs on the discovery queue.
CapturedWindow buildFromAccessibility(const AccessibilityCandidate& candidate,
                                      const lumora::platform::RunningApplication& application,
                                      const AXElement& appElement, const BuildContext& context);

}  // namespace vitrail
