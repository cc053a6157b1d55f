/*
 * Turns an application's accessibility window elements into window records in two steps.
 * findAccessibilityCandidates pairs each element with a window-list row by number and keeps those
 * the enumerator's rules accept. buildFromAccessibility then reads each kept element's attributes
 * into a CapturedWindow, with history and preview from RecordHistory. A growing set of taken
 * numbers lets each row go to one element at most, and the caller's excluded set keeps out windows
 * already recorded elsewhere. Both functions make accessibility calls, so they run on the
 * discovery queue.
 */
#include "engine/discovery/accessibility_builder.h"

#include <algorithm>
#include <string>

#include "engine/discovery/window_placement.h"
#include "engine/enumeration/window_server_queries.h"
#include "engine/logging/logger.h"

namespace vitrail {

std::vector<AccessibilityCandidate> findAccessibilityCandidates(
    const WindowEnumerator& enumerator, Pid pid, const std::set<WindowID>& excluded,
    const lumora::platform::RunningApplication& application) {
  std::vector<AccessibilityCandidate> candidates;
  const std::vector<AXElement> elements = enumerator.enumerateWindows(pid);
  // With no elements there is nothing to match, so the window-list and space queries are skipped.
  if (elements.empty()) return candidates;
  const std::vector<CGWindowDescriptor> descriptors = enumerator.cgDescriptors(pid);
  const std::set<SpaceID> activeSpaces = activeSpaceIDs();
  // Numbers already given to an element, so that the fallback match hands out each row once.
  std::set<WindowID> taken = excluded;

  for (const AXElement& element : elements) {
    if (!enumerator.meetsDiscoveryCriteria(element)) continue;
    // Resolving against `taken` keeps a row from going to two elements; `taken` starts as
    // `excluded` and grows with each accepted window.
    const std::optional<WindowID> number = enumerator.resolveWindowID(element, descriptors, taken);
    if (!number || excluded.contains(*number)) continue;
    const auto descriptor = std::find_if(descriptors.begin(), descriptors.end(),
                                         [&](const CGWindowDescriptor& d) { return d.windowID == *number; });
    // A number with no row among this process's descriptors has no bounds or on-screen state to
    // give, so the element is dropped.
    if (descriptor == descriptors.end()) continue;
    if (!enumerator.meetsDiscoveryCriteria(*number, *descriptor)) continue;
    if (!enumerator.shouldAcceptWindow(element, *number, *descriptor, application, activeSpaces,
                                       /*isScreenCaptureBacked=*/false)) {
      continue;
    }
    Logger::debug("AX window accepted", "pid=" + std::to_string(pid) + ", id=" + std::to_string(*number) +
                                            ", bounds=" + lumora::platform::describe(descriptor->bounds));
    // A number is recorded only after acceptance, so a rejected element's row stays open for a
    // later element's fallback match.
    taken.insert(*number);
    candidates.push_back({element, *number, *descriptor});
  }
  return candidates;
}

CapturedWindow buildFromAccessibility(const AccessibilityCandidate& candidate,
                                      const lumora::platform::RunningApplication& application,
                                      const AXElement& appElement, const BuildContext& context) {
  const AXElement& element = candidate.element;
  std::optional<std::string> title = absentOnFailure([&] { return element.title(); });
  // An element that will not give its title takes the window server's title for its number
  // instead.
  if (!title) title = window_number::title(candidate.windowID);
  const bool minimized = absentOnFailure([&] { return element.isMinimized(); });
  const bool fullscreen = absentOnFailure([&] { return element.isFullscreen(); });
  const auto closeButton = absentOnFailure([&] { return element.closeButton(); });
  auto subrole = absentOnFailure([&] { return element.subrole(); });
  const lumora::platform::Rect& bounds = candidate.descriptor.bounds;

  // History reads the stored record and may take a screenshot, so it is gathered before the record
  // is built and its preview is applied afterwards.
  const RecordHistory history = RecordHistory::of(candidate.windowID, context);
  CapturedWindow record(candidate.windowID, std::move(title), application.bundleIdentifier(),
                        application.processIdentifier(), bounds, minimized, fullscreen, application.isHidden(),
                        candidate.descriptor.isOnScreen, owningDisplayID(bounds), desktopSpace(candidate.windowID),
                        history.lastInteractionTime, history.creationTime, element.element(), appElement.element(),
                        closeButton ? std::optional(closeButton->element()) : std::nullopt, std::move(subrole));
  history.applyPreviewTo(record);
  return record;
}

}  // namespace vitrail
