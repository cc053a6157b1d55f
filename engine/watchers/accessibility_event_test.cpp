/*
 * Checks the notification-to-event mapping: each watched notification yields its kind and keeps or
 * drops the element, every registered name has an event, near-miss names yield none, and describe
 * adds the element marker only where the kind carries an element.
 */
#include "engine/watchers/accessibility_event.h"

#include <gtest/gtest.h>

#include "engine/model/testing/test_element.h"

namespace vitrail {
namespace {

using Kind = AccessibilityEvent::Kind;

struct MappingCase {
  const char* notification;
  Kind kind;
  bool carriesElement;
};

TEST(AccessibilityEventTest, EachWatchedNotificationMapsToItsEvent) {
  const MappingCase cases[] = {
      {"AXWindowCreated", Kind::windowCreated, true},
      {"AXUIElementDestroyed", Kind::windowDestroyed, true},
      {"AXWindowMiniaturized", Kind::windowMinimized, true},
      {"AXWindowDeminiaturized", Kind::windowRestored, true},
      {"AXFocusedWindowChanged", Kind::windowFocused, true},
      {"AXWindowResized", Kind::windowResized, true},
      {"AXWindowMoved", Kind::windowMoved, true},
      {"AXTitleChanged", Kind::titleChanged, true},
      {"AXMainWindowChanged", Kind::mainWindowChanged, true},
      {"AXApplicationHidden", Kind::applicationHidden, false},
      {"AXApplicationShown", Kind::applicationRevealed, false},
  };
  // Any non-null element works: the rows that carry one must keep it, and the two application rows
  // must answer a default AXElement instead.
  const AXElement element(testing::element(7));
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.notification);
    const std::optional<AccessibilityEvent> event = accessibilityEvent(c.notification, element);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, c.kind);
    EXPECT_EQ(event->element, c.carriesElement ? element : AXElement());
  }
}

// Catches a notification registered by the watcher that the mapping would ignore; a null element
// is enough, since only the event's presence is checked.
TEST(AccessibilityEventTest, EveryRegisteredNotificationHasAnEvent) {
  for (const char* notification : kWatchedNotifications) {
    EXPECT_TRUE(accessibilityEvent(notification, AXElement())) << notification;
  }
}

TEST(AccessibilityEventTest, NotificationsOutsideTheWatchedOnesMapToNothing) {
  // A longer name, a lowercase name and the empty string must all fail the exact match.
  for (const char* notification : {"AXValueChanged", "AXWindowMovedX", "axwindowmoved", ""}) {
    EXPECT_EQ(accessibilityEvent(notification, AXElement(testing::element(1))), std::nullopt) << notification;
  }
}

// The parentheses appear only for kinds that carry an element, whatever element is passed.
TEST(AccessibilityEventTest, TextualFormNamesTheCaseAndItsElement) {
  EXPECT_EQ(describe({Kind::windowMoved, AXElement(testing::element(3))}), "windowMoved(AXUIElement)");
  EXPECT_EQ(describe({Kind::titleChanged, AXElement(testing::element(3))}), "titleChanged(AXUIElement)");
  EXPECT_EQ(describe({Kind::applicationHidden, AXElement()}), "applicationHidden");
  EXPECT_EQ(describe({Kind::applicationRevealed, AXElement()}), "applicationRevealed");
}

}  // namespace
}  // namespace vitrail
