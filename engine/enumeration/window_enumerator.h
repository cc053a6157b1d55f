#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "engine/accessibility/ax_element.h"
#include "engine/model/cg_window_descriptor.h"
#include "engine/model/identifiers.h"
#include "platform/workspace.h"

namespace vitrail {

// Ties an application's accessibility windows to the window server's window list and holds the
// rules that decide which of them are real user windows.
//
// The two sources share no key: the window list has window numbers, layers, alpha and the
// on-screen flag; the accessibility tree has roles, titles and state. Applications leave some of
// their windows out of "AXWindows", so those are found by asking for every element number a
// remote token can name; the window server lists "ghost" windows that are not really there, which
// the Space rule of shouldAcceptWindow() turns away.
//
// No state: every operation is a function of the platform's current answers. Nothing here throws:
// an application that does not answer (-25204) reads as having no value, except that it fails
// the element rule's role test and the validity test. The calls block on other applications, so
// they are made from the engine's accessibility queues, never from the main thread.
class WindowEnumerator {
 public:
  // Smallest width and height of a window, in points, for both size rules.
  static constexpr double kMinimumWindowSize = 100;
  // A window must be more opaque than this.
  static constexpr double kMinimumAlpha = 0.01;
  // Element numbers tried by the brute-force scan: 0 up to, not including, this.
  static constexpr std::uint64_t kBruteForceElementCount = 1000;
  // How far each of x, y, width and height may differ when a window is matched by its frame.
  static constexpr double kFrameTolerance = 2;
  static constexpr double kFuzzyTitleThreshold = 0.9;

  // The process's window elements from "AXWindows" and from the brute-force scan, each element
  // once (platform equality). Listed windows come first, then the scanned ones in element-number
  // order; callers must not rely on any order.
  std::vector<AXElement> enumerateWindows(Pid pid) const;

  std::vector<CGWindowDescriptor> cgDescriptors(Pid pid) const;

  // The window number of `element`: the platform's own answer when it gives a non-zero number
  // (even one in `excludedIDs`); otherwise the first candidate not in `excludedIDs` whose trimmed
  // title equals the element's, else whose frame is within kFrameTolerance of the element's,
  // else whose title contains the element's (ignoring case).
  std::optional<WindowID> resolveWindowID(const AXElement& element, const std::vector<CGWindowDescriptor>& candidates,
                                          const std::set<WindowID>& excludedIDs) const;

  // The element rule: role "AXWindow"; subrole, when it has one, "AXStandardWindow" or
  // "AXDialog"; size, when readable, at least kMinimumWindowSize each way; position, when
  // readable, finite. Only the role must be readable.
  bool meetsDiscoveryCriteria(const AXElement& element) const;

  // The window-list rule: large enough, opaque enough, and at the normal window level or above.
  bool meetsDiscoveryCriteria(WindowID windowID, const CGWindowDescriptor& descriptor) const;

  // The state and Space rule. A window that claims an active Space yet is neither on screen,
  // minimized, full screen nor of a hidden application is a ghost; a window only on inactive
  // Spaces counts only when something explains why it is not visible; a window on no Space counts
  // only as its application's main window. Each rejection is logged at debug level.
  bool shouldAcceptWindow(const AXElement& element, WindowID windowID, const CGWindowDescriptor& descriptor,
                          const lumora::platform::RunningApplication& app, const std::set<SpaceID>& activeSpaces,
                          bool isScreenCaptureBacked) const;

  // Whether a stored element still names a live window: its frame reads, or else its owner still
  // lists it (by window number or as the same element). Minimized windows and windows of hidden
  // applications are taken as valid without asking. An application that does not answer makes
  // the element invalid; when the owner lookup is the step that timed out, that is logged.
  bool isValidElement(const AXElement& element, bool isMinimized, bool isHidden) const;

  // Titles that share at least kFuzzyTitleThreshold of their words (case-insensitive, split at
  // spaces) or of which one contains the other.
  static bool isFuzzyTitleMatch(std::string_view a, std::string_view b);
};

// The process's window elements from both sources (enumerateWindows()).
std::vector<AXElement> allWindows(Pid pid);

}  // namespace vitrail
