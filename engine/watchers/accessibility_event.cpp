/*
 * Maps accessibility notification names to event kinds through a single table whose rows also give
 * each kind's case name and whether it keeps the notification's element. A lookup by notification
 * scans the rows; a lookup by kind indexes them directly, so the rows must stay in the enum's
 * order.
 */
#include "engine/watchers/accessibility_event.h"

#include <algorithm>

namespace vitrail {
namespace {

using Kind = AccessibilityEvent::Kind;

// When carriesElement is false the notification's element is dropped, so hide and reveal events
// hold a null element.
struct KindInfo {
  Kind kind;
  std::string_view name;
  std::string_view notification;
  bool carriesElement;
};

// In case order, so a kind indexes its own row.
constexpr std::array<KindInfo, 11> kKinds = {{
    {Kind::windowCreated, "windowCreated", "AXWindowCreated", true},
    {Kind::windowDestroyed, "windowDestroyed", "AXUIElementDestroyed", true},
    {Kind::windowMinimized, "windowMinimized", "AXWindowMiniaturized", true},
    {Kind::windowRestored, "windowRestored", "AXWindowDeminiaturized", true},
    {Kind::windowFocused, "windowFocused", "AXFocusedWindowChanged", true},
    {Kind::windowResized, "windowResized", "AXWindowResized", true},
    {Kind::windowMoved, "windowMoved", "AXWindowMoved", true},
    {Kind::titleChanged, "titleChanged", "AXTitleChanged", true},
    {Kind::mainWindowChanged, "mainWindowChanged", "AXMainWindowChanged", true},
    {Kind::applicationHidden, "applicationHidden", "AXApplicationHidden", false},
    {Kind::applicationRevealed, "applicationRevealed", "AXApplicationShown", false},
}};

// Indexes by enum value, so windowMoved, the seventh case, reads row 6; a reordered table would
// answer another kind's row.
const KindInfo& info(Kind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::optional<AccessibilityEvent> accessibilityEvent(std::string_view notification, const AXElement& element) {
  const auto* row = std::find_if(kKinds.begin(), kKinds.end(),
                                 [&](const KindInfo& k) { return k.notification == notification; });
  // Matching is exact and case-sensitive; any unlisted name, the empty one included, answers no
  // event.
  if (row == kKinds.end()) return std::nullopt;
  return AccessibilityEvent{row->kind, row->carriesElement ? element : AXElement()};
}

std::string_view name(Kind kind) { return info(kind).name; }

std::string describe(const AccessibilityEvent& event) {
  std::string text(name(event.kind));
  if (info(event.kind).carriesElement) text += "(AXUIElement)";
  return text;
}

}  // namespace vitrail
