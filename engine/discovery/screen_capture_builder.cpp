/*
 * Decides which screen-capture windows count and ties each kept one to an accessibility element of
 * its application, then builds a record from it. acceptsScreenCaptureWindow filters by size, layer
 * and visibility. matchAccessibilityElement looks first for an element with the same window
 * number, and only then by title or frame. buildFromScreenCapture lists the application's elements
 * and matches one, drops it when it has neither a close nor a minimize button, and fills the
 * record with history from RecordHistory. Title and frame come from the shareable window; buttons,
 * states and subrole come from the element.
 */
#include "engine/discovery/screen_capture_builder.h"

#include <cmath>
#include <string>

#include "engine/accessibility/private_accessibility.h"
#include "engine/discovery/window_placement.h"
#include "engine/enumeration/window_enumerator.h"
#include "engine/logging/logger.h"

namespace vitrail {
namespace {

using lumora::platform::ShareableWindow;

std::string boolText(bool value) { return value ? "true" : "false"; }

bool frameMatches(const lumora::platform::Rect& frame, lumora::platform::Point position, lumora::platform::Size size) {
  // Each of the four values may differ by up to the tolerance, inclusive: with 10, an x of 310
  // against 300 matches and 311 does not.
  const auto near = [](double a, double b) { return std::fabs(a - b) <= kScreenCaptureFrameTolerance; };
  return near(frame.origin.x, position.x) && near(frame.origin.y, position.y) && near(frame.size.width, size.width) &&
         near(frame.size.height, size.height);
}

// The second pass of the match, for elements whose window number does not give them away. An
// element that does not answer for its title is still tried by frame; one that does not answer
// for its frame is passed over.
bool matchesByTitleOrFrame(const ShareableWindow& window, const AXElement& element) {
  // An untitled shareable window skips the title test and goes straight to the frame.
  if (window.title) {
    const auto title = absentOnFailure([&] { return element.title(); });
    if (title && WindowEnumerator::isFuzzyTitleMatch(*window.title, *title)) return true;
  }
  try {
    const auto position = element.position();
    const auto size = element.size();
    // If either value comes back empty, there is no frame to compare and the element is passed
    // over.
    return position && size && frameMatches(window.frame, *position, *size);
  } catch (const AccessibilityErrorException&) {
    return false;
  }
}

}  // namespace

bool acceptsScreenCaptureWindow(const ShareableWindow& window) {
  // The bounds are inclusive: a 100 by 100 window passes, and a side of 99 points in either
  // direction fails.
  const bool accepted = window.frame.size.height >= kMinimumScreenCaptureWindowSize &&
                        window.frame.size.width >= kMinimumScreenCaptureWindowSize &&
                        window.windowLayer == kScreenCaptureWindowLayer && window.isOnScreen;
  const auto& owner = window.owningApplication;
  // Owner and title are optional; when absent they are logged as app=?, pid=0 and title=nil.
  Logger::debug(accepted ? "SCK window accepted" : "SCK window rejected",
                "id=" + std::to_string(window.windowID) + ", app=" + (owner ? owner->applicationName : "?") + ", pid=" +
                    std::to_string(owner ? owner->processID : 0) + ", title=" + window.title.value_or("nil") +
                    ", onScreen=" + boolText(window.isOnScreen) + ", layer=" + std::to_string(window.windowLayer) +
                    ", frame=" + lumora::platform::describe(window.frame));
  return accepted;
}

std::optional<AXElement> matchAccessibilityElement(const ShareableWindow& window,
                                                   const std::vector<AXElement>& elements) {
  // The number pass runs over all elements before any fuzzy pass, so an exact number later in the
  // list beats an earlier title or frame match.
  for (const AXElement& element : elements) {
    if (axElementWindowID(element) == window.windowID) return element;
  }
  for (const AXElement& element : elements) {
    if (matchesByTitleOrFrame(window, element)) return element;
  }
  return std::nullopt;
}

std::optional<CapturedWindow> buildFromScreenCapture(const ShareableWindow& window,
                                                     const lumora::platform::RunningApplication& application,
                                                     const BuildContext& context) {
  const Pid pid = application.processIdentifier();
  const AXElement appElement = AXElement::application(pid);
  // When the window listing fails there is nothing to match against, so there is no record.
  const auto listed = absentOnFailure([&] { return appElement.windows(); });
  if (!listed) return std::nullopt;
  const std::optional<AXElement> element = matchAccessibilityElement(window, *listed);
  if (!element) return std::nullopt;

  const auto closeButton = absentOnFailure([&] { return element->closeButton(); });
  const auto minimizeButton = absentOnFailure([&] { return element->minimizeButton(); });
  const auto role = absentOnFailure([&] { return element->role(); });
  const auto subrole = absentOnFailure([&] { return element->subrole(); });
  Logger::debug("SCK→AX match details", "id=" + std::to_string(window.windowID) + ", role=" + role.value_or("nil") +
                                            ", subrole=" + subrole.value_or("nil") +
                                            ", closeBtn=" + boolText(closeButton.has_value()) +
                                            ", minBtn=" + boolText(minimizeButton.has_value()));
  // Windows without either button are panels, popovers and the like, not windows the user works in.
  if (!closeButton && !minimizeButton) return std::nullopt;

  const bool minimized = absentOnFailure([&] { return element->isMinimized(); });
  const bool fullscreen = absentOnFailure([&] { return element->isFullscreen(); });
  const RecordHistory history = RecordHistory::of(window.windowID, context);
  // The record's title is the shareable window's, not the element's, and may be absent.
  CapturedWindow record(window.windowID, window.title, application.bundleIdentifier(), pid, window.frame, minimized,
                        fullscreen, application.isHidden(), window.isOnScreen, owningDisplayID(window.frame),
                        desktopSpace(window.windowID), history.lastInteractionTime, history.creationTime,
                        element->element(), appElement.element(),
                        closeButton ? std::optional(closeButton->element()) : std::nullopt, subrole);
  history.applyPreviewTo(record);
  return record;
}

}  // namespace vitrail
