/*
 * Implements WindowEnumerator's rules with helpers in an anonymous namespace. enumerateWindows
 * merges the "AXWindows" list with a token scan and drops duplicates. resolveWindowID pairs an
 * element with a window-list descriptor: by the platform's number, else by exact title, frame,
 * then case-free title containment. The two meetsDiscoveryCriteria overloads, shouldAcceptWindow
 * and isValidElement filter what was found. isFuzzyTitleMatch compares titles by their shared
 * words. Most attribute reads are wrapped in absentOnFailure, so an unreadable attribute is
 * skipped rather than thrown.
 */
#include "engine/enumeration/window_enumerator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "engine/accessibility/private_accessibility.h"
#include "engine/enumeration/title_text.h"
#include "engine/enumeration/window_server_queries.h"
#include "engine/logging/logger.h"
#include "engine/model/errors.h"

namespace vitrail {
namespace {

namespace ax = lumora::platform::ax;

bool isAcceptedSubrole(const std::string& subrole) {
  return subrole == ax::kSubroleStandardWindow || subrole == ax::kSubroleDialog;
}

std::vector<AXElement> listedWindows(Pid pid) {
  // A failed list reads as no listed windows, so the scan alone decides.
  return absentOnFailure([&] { return AXElement::application(pid).windows(); }).value_or(std::vector<AXElement>{});
}

// Windows that "AXWindows" leaves out: every element number a remote token can name, kept when
// its subrole is that of a window.
std::vector<AXElement> bruteForceWindows(Pid pid) {
  std::vector<AXElement> found;
  // One token lookup per number, 1000 per pid; an element whose subrole is unreadable or not a
  // window's is dropped.
  for (std::uint64_t number = 0; number < WindowEnumerator::kBruteForceElementCount; ++number) {
    std::optional<AXElement> element = axCreateElementFromToken(pid, number);
    if (!element) continue;
    const auto subrole = absentOnFailure([&] { return element->subrole(); });
    if (subrole && isAcceptedSubrole(*subrole)) found.push_back(std::move(*element));
  }
  return found;
}

std::vector<AXElement> withoutDuplicates(std::vector<AXElement> elements) {
  std::unordered_set<AXElement, AXElementHash> seen;
  // insert fails for a repeat, so the first copy is kept. Listed windows come before scanned ones,
  // so a window found both ways keeps its listed copy.
  std::erase_if(elements, [&](const AXElement& e) { return !seen.insert(e).second; });
  return elements;
}

template <class Predicate>
std::optional<WindowID> firstCandidate(const std::vector<CGWindowDescriptor>& candidates,
                                       const std::set<WindowID>& excludedIDs, Predicate matches) {
  for (const CGWindowDescriptor& candidate : candidates) {
    // Candidate order breaks ties: the first match wins.
    if (!excludedIDs.contains(candidate.windowID) && matches(candidate)) return candidate.windowID;
  }
  return std::nullopt;
}

bool frameMatches(const lumora::platform::Rect& bounds, lumora::platform::Point position, lumora::platform::Size size) {
  // Inclusive: a descriptor x of 100 matches a position x of 102 but not one of 102.5.
  const auto near = [](double a, double b) { return std::fabs(a - b) <= WindowEnumerator::kFrameTolerance; };
  return near(bounds.origin.x, position.x) && near(bounds.origin.y, position.y) &&
         near(bounds.size.width, size.width) && near(bounds.size.height, size.height);
}

// The window number of an element the platform does not number, from the window list.
std::optional<WindowID> fallbackWindowID(const AXElement& element, const std::vector<CGWindowDescriptor>& candidates,
                                         const std::set<WindowID>& excludedIDs) {
  // A missing title becomes empty here, which skips both title steps below.
  const std::string title = trimWhitespace(absentOnFailure([&] { return element.title(); }).value_or(std::string{}));
  const auto position = absentOnFailure([&] { return element.position(); });
  const auto size = absentOnFailure([&] { return element.size(); });

  // An exact trimmed title is tried first, so two windows with the same frame are still told apart
  // by title.
  if (!title.empty()) {
    auto exact = firstCandidate(candidates, excludedIDs, [&](const CGWindowDescriptor& c) {
      return trimWhitespace(c.title.value_or(std::string{})) == title;
    });
    if (exact) return exact;
  }
  // A zero frame says nothing about where the window is.
  if (position && size && !(size->width == 0 && size->height == 0)) {
    auto byFrame = firstCandidate(
        candidates, excludedIDs, [&](const CGWindowDescriptor& c) { return frameMatches(c.bounds, *position, *size); });
    if (byFrame) return byFrame;
  }
  if (!title.empty()) {
    const std::string needle = lowercased(title);
    return firstCandidate(candidates, excludedIDs, [&](const CGWindowDescriptor& c) {
      // Untitled candidates never match. For example, the element title "Report" finds "Quarterly
      // report.pdf" only here, after the frame step.
      return c.title && lowercased(*c.title).find(needle) != std::string::npos;
    });
  }
  return std::nullopt;
}

std::string describeSpaces(const std::set<SpaceID>& spaces) {
  std::string text = "[";
  for (SpaceID space : spaces) {
    // A comma is added only after the first entry: {3, 7} gives "[3, 7]", and the empty set gives
    // "[]".
    if (text.size() > 1) text += ", ";
    text += std::to_string(space);
  }
  return text + "]";
}

std::set<std::string> wordsOf(const std::string& text) {
  std::set<std::string> words;
  std::size_t start = 0;
  // Splits at single spaces and skips empty runs, so "a  b" gives {a, b}. The set also merges
  // repeated words. start = end + 1 passes size() after the last word, which ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Containment as titles are compared: an empty text is contained in nothing.
bool containsText(const std::string& haystack, const std::string& needle) {
  // Without the empty check, an empty title would be contained in every title.
  return !needle.empty() && haystack.find(needle) != std::string::npos;
}

}  // namespace

std::vector<AXElement> WindowEnumerator::enumerateWindows(Pid pid) const {
  std::vector<AXElement> windows = listedWindows(pid);
  std::vector<AXElement> scanned = bruteForceWindows(pid);
  windows.insert(windows.end(), std::make_move_iterator(scanned.begin()), std::make_move_iterator(scanned.end()));
  return withoutDuplicates(std::move(windows));
}

std::vector<CGWindowDescriptor> WindowEnumerator::cgDescriptors(Pid pid) const { return cgWindowDescriptors(pid); }

std::optional<WindowID> WindowEnumerator::resolveWindowID(const AXElement& element,
                                                          const std::vector<CGWindowDescriptor>& candidates,
                                                          const std::set<WindowID>& excludedIDs) const {
  // The platform's number wins whenever there is one, even when it is in excludedIDs.
  if (auto number = axElementWindowID(element)) return number;
  return fallbackWindowID(element, candidates, excludedIDs);
}

bool WindowEnumerator::meetsDiscoveryCriteria(const AXElement& element) const {
  try {
    // The role is the one read that must succeed; the reads below reject only when they return a
    // value that breaks a rule.
    if (element.role() != ax::kRoleWindow) return false;
  } catch (const AccessibilityErrorException&) {
    return false;
  }
  const auto subrole = absentOnFailure([&] { return element.subrole(); });
  if (subrole && !isAcceptedSubrole(*subrole)) return false;
  const auto size = absentOnFailure([&] { return element.size(); });
  // Strictly less: 99×500 is rejected, 100×100 passes.
  if (size && (size->width < kMinimumWindowSize || size->height < kMinimumWindowSize)) return false;
  const auto position = absentOnFailure([&] { return element.position(); });
  // An unreadable position passes; infinite or NaN coordinates fail.
  return !position || (std::isfinite(position->x) && std::isfinite(position->y));
}

bool WindowEnumerator::meetsDiscoveryCriteria(WindowID windowID, const CGWindowDescriptor& descriptor) const {
  if (descriptor.bounds.size.width < kMinimumWindowSize || descriptor.bounds.size.height < kMinimumWindowSize ||
      descriptor.alpha <= kMinimumAlpha) {
    return false;
  }
  return window_number::isAtNormalLevelOrAbove(windowID);
}

bool WindowEnumerator::shouldAcceptWindow(const AXElement& element, WindowID windowID,
                                          const CGWindowDescriptor& descriptor,
                                          const lumora::platform::RunningApplication& app,
                                          const std::set<SpaceID>& activeSpaces, bool isScreenCaptureBacked) const {
  const bool fullscreen = absentOnFailure([&] { return element.isFullscreen(); });
  const bool minimized = absentOnFailure([&] { return element.isMinimized(); });
  const bool onScreen = descriptor.isOnScreen;
  const bool hidden = app.isHidden();
  const std::vector<SpaceID> spaceList = window_number::spaces(windowID);
  const std::set<SpaceID> spaces(spaceList.begin(), spaceList.end());
  // none_of is true for an empty set, so a window on no Space counts as disjoint.
  const bool disjoint =
      std::none_of(spaces.begin(), spaces.end(), [&](SpaceID space) { return activeSpaces.contains(space); });
  const auto identity = [&] { return "id=" + std::to_string(windowID) + ", app=" + app.localizedName().value_or("?"); };

  // A ghost claims at least one active Space, yet nothing explains why it is not visible.
  if (!spaces.empty() && !disjoint && !minimized && !onScreen && !fullscreen && !hidden) {
    Logger::debug("Rejecting ghost window", identity());
    return false;
  }
  // Any one explanation accepts the window, even one that is only on inactive Spaces.
  if (onScreen || isScreenCaptureBacked || hidden || fullscreen || minimized) return true;
  // Only off-screen windows with no explanation get here. Any Spaces they still have are all
  // inactive, since the ghost test above caught the rest. Example: Space 5 with active {1}, off
  // screen, not minimized: rejected here.
  if (!spaces.empty()) {
    Logger::debug("Rejecting ghost window with stale space ID", identity());
    return false;
  }
  // A window on no Space is kept only as its application's main window.
  if (absentOnFailure([&] { return element.isMainWindow(); })) return true;
  Logger::debug("Window rejected by acceptance criteria", "id=" + std::to_string(windowID) +
                                                              ", onScreen=" + (onScreen ? "true" : "false") +
                                                              ", spaces=" + describeSpaces(spaces));
  return false;
}

bool WindowEnumerator::isValidElement(const AXElement& element, bool isMinimized, bool isHidden) const {
  // Neither case queries anything.
  if (isMinimized || isHidden) return true;
  try {
    // Both parts of the frame must read. An error while reading them rejects the element without a
    // log line, since only the owner step logs.
    if (element.position() && element.size()) return true;
  } catch (const AccessibilityErrorException&) {
    return false;
  }
  // A frame that does not read proves nothing; ask the owner whether it still lists the window.
  try {
    const std::optional<Pid> pid = element.processID();
    if (!pid) return false;
    const std::optional<std::vector<AXElement>> windows = AXElement::application(*pid).windows();
    if (!windows) return false;
    // Matching by number comes first, so a different element for the same window still counts.
    // Element equality below covers unnumbered elements.
    if (const std::optional<WindowID> number = element.windowID()) {
      for (const AXElement& window : *windows) {
        if (window.windowID() == number) return true;
      }
    }
    return std::find(windows->begin(), windows->end(), element) != windows->end();
  } catch (const AccessibilityErrorException& error) {
    // The log names the error only by its case name.
    Logger::debug("isValidElement validation failed", std::string(caseName(error.code())));
    return false;
  }
}

bool WindowEnumerator::isFuzzyTitleMatch(std::string_view a, std::string_view b) {
  const std::string lowerA = lowercased(a);
  const std::string lowerB = lowercased(b);
  const std::set<std::string> wordsA = wordsOf(lowerA);
  const std::set<std::string> wordsB = wordsOf(lowerB);
  // "Quarterly Report" against "quarterly report draft": 2 common words of 3 is 0.67, below 0.9,
  // but containment below still matches. With ten words on the larger side, nine shared words
  // reach 0.9.
  const auto common = static_cast<double>(
      std::count_if(wordsA.begin(), wordsA.end(), [&](const std::string& word) { return wordsB.contains(word); }));
  const auto larger = static_cast<double>(std::max(wordsA.size(), wordsB.size()));
  // The larger > 0 guard avoids 0/0 when both titles have no words. Two empty titles then fail
  // containment too, so they do not match.
  if (larger > 0 && common / larger >= kFuzzyTitleThreshold) return true;
  return containsText(lowerA, lowerB) || containsText(lowerB, lowerA);
}

// A default-constructed enumerator, since the class holds no state.
std::vector<AXElement> allWindows(Pid pid) { return WindowEnumerator{}.enumerateWindows(pid); }

}  // namespace vitrail
