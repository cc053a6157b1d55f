#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/accessibility/ax_element.h"

namespace vitrail {

// One window notification of a watched process, after coalescing.
struct AccessibilityEvent {
  enum class Kind {
    windowCreated,
    windowDestroyed,
    windowMinimized,
    windowRestored,
    windowFocused,
    windowResized,
    windowMoved,
    titleChanged,
    mainWindowChanged,
    applicationHidden,
    applicationRevealed,
  };

  Kind kind = Kind::windowCreated;
  // The element the notification named; null for applicationHidden and applicationRevealed.
  AXElement element;

  friend bool operator==(const AccessibilityEvent&, const AccessibilityEvent&) = default;
};

// The notifications a watcher registers, in registration order.
inline constexpr std::array<const char*, 11> kWatchedNotifications = {
    "AXWindowCreated",        "AXUIElementDestroyed", "AXWindowMiniaturized", "AXWindowDeminiaturized",
    "AXApplicationHidden",    "AXApplicationShown",   "AXFocusedWindowChanged", "AXWindowResized",
    "AXWindowMoved",          "AXTitleChanged",       "AXMainWindowChanged",
};

// The event a notification stands for; none for a notification the engine does not watch.
std::optional<AccessibilityEvent> accessibilityEvent(std::string_view notification, const AXElement& element);

// The case name, e.g. "windowMoved".
std::string_view name(AccessibilityEvent::Kind kind);

// The event's textual form: the case name, with the element in parentheses where the case carries
// one ("windowMoved(AXUIElement)", "applicationHidden").
std::string describe(const AccessibilityEvent& event);

}  // namespace vitrail
