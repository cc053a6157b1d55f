/*
 * Defines the accessibility mocks' constructors and destructors out of line, so gMock generates
 * their method code only here.
 */
#include "engine/accessibility/testing/mock_accessibility.h"

namespace vitrail::testing {

MockAccessibility::MockAccessibility() = default;
MockAccessibility::~MockAccessibility() = default;

MockObserver::MockObserver() = default;
MockObserver::~MockObserver() = default;

MockAccessibilityPlatform::MockAccessibilityPlatform() {
  // Every accessibility() call returns the embedded mock, so tests set answers only on
  // accessibilityMock.
  ON_CALL(*this, accessibility()).WillByDefault(::testing::ReturnRef(accessibilityMock));
}
MockAccessibilityPlatform::~MockAccessibilityPlatform() = default;

}  // namespace vitrail::testing
