// isValidElement() for elements whose frame does not read, where the owner's window list
// decides — answers a simulated window always gives, so an accessibility double plays the owner.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/accessibility/testing/mock_accessibility.h"
#include "engine/logging/testing/log_capture.h"
#include "engine/enumeration/window_enumerator.h"
#include "engine/model/testing/test_element.h"

namespace vitrail {
namespace {

namespace ax = lumora::platform::ax;
using lumora::platform::AXError;
using lumora::platform::AXResult;
using lumora::platform::Value;
using lumora::platform::WindowNumber;
using ::testing::_;
using ::testing::Return;

// The pid the window element reports; the application element is created only for this pid.
constexpr Pid kOwner = 412;

class ElementValidityTest : public ::testing::Test {
 protected:
  // Every attribute reads no value, so the frame never reads, and every getWindow fails, so an
  // element has no number until numbered() gives it one; the window belongs to kOwner.
  ElementValidityTest() {
    ON_CALL(mock, copyAttributeValue(_, _)).WillByDefault(Return(AXResult<Value>{AXError::noValue, {}}));
    ON_CALL(mock, getWindow(_)).WillByDefault(Return(AXResult<WindowNumber>{AXError::failure, 0}));
    ON_CALL(mock, getPid(window)).WillByDefault(Return(AXResult<Pid>{AXError::success, kOwner}));
    ON_CALL(mock, createApplication(kOwner)).WillByDefault(Return(application));
  }

  // gMock uses the newest matching ON_CALL, so a test can change the owner's list between two
  // checks.
  void ownerLists(lumora::platform::Array windows) {
    ON_CALL(mock, copyAttributeValue(application, ax::kWindows))
        .WillByDefault(Return(AXResult<Value>{AXError::success, std::move(windows)}));
  }
  void numbered(const lumora::platform::Element& element, WindowNumber number) {
    ON_CALL(mock, getWindow(element)).WillByDefault(Return(AXResult<WindowNumber>{AXError::success, number}));
  }
  // Both flags are false, so the minimized/hidden shortcut never applies and each check reaches
  // the frame and owner steps.
  bool isValid() const { return WindowEnumerator{}.isValidElement(AXElement(window), false, false); }

  testing::MockAccessibilityPlatform platform;
  // Declared after `platform`, so it is built after it and torn down before it.
  lumora::platform::ScopedPlatform scope{platform};
  testing::MockAccessibility& mock = platform.accessibilityMock;
  testing::LogCapture logs;
  const lumora::platform::Element window = testing::element(1);
  const lumora::platform::Element sibling = testing::element(2);
  // An element the owner hands out for the same window: a different element, same number.
  const lumora::platform::Element sameWindowOtherElement = testing::element(3);
  const lumora::platform::Element application = testing::element(100);
};

// The window itself is not listed, but another element carrying its number 7 is, so the number
// match decides; sibling's 5 must not match.
TEST_F(ElementValidityTest, OwnerListingTheSameWindowNumberMakesItValid) {
  numbered(window, 7);
  numbered(sibling, 5);
  numbered(sameWindowOtherElement, 7);
  ownerLists({sibling, sameWindowOtherElement});
  EXPECT_TRUE(isValid());
}

// Without numbers only element equality can match: listing `window` itself passes, while listing a
// different unnumbered element fails.
TEST_F(ElementValidityTest, UnnumberedElementIsValidWhileTheOwnerListsIt) {
  numbered(sibling, 5);
  ownerLists({sibling, window});
  EXPECT_TRUE(isValid());
  ownerLists({sibling, sameWindowOtherElement});
  EXPECT_FALSE(isValid());
}

// A plain "not listed" answer, even an empty list, is no error and logs nothing.
TEST_F(ElementValidityTest, ElementTheOwnerNoLongerListsIsInvalid) {
  numbered(window, 7);
  numbered(sibling, 5);
  ownerLists({sibling});
  EXPECT_FALSE(isValid());
  ownerLists({});
  EXPECT_FALSE(isValid());
  EXPECT_TRUE(logs.lines().empty());
}

// Position reads but size has no value, so the frame step fails and the owner's list decides.
TEST_F(ElementValidityTest, PositionWithoutSizeStillAsksTheOwner) {
  ON_CALL(mock, copyAttributeValue(window, ax::kPosition))
      .WillByDefault(Return(AXResult<Value>{AXError::success, lumora::platform::Point{0, 0}}));
  ownerLists({});
  EXPECT_FALSE(isValid());
  ownerLists({window});
  EXPECT_TRUE(isValid());
}

TEST_F(ElementValidityTest, FrameThatReadsMakesItValidWithoutAskingTheOwner) {
  ON_CALL(mock, copyAttributeValue(window, ax::kPosition))
      .WillByDefault(Return(AXResult<Value>{AXError::success, lumora::platform::Point{0, 0}}));
  ON_CALL(mock, copyAttributeValue(window, ax::kSize))
      .WillByDefault(Return(AXResult<Value>{AXError::success, lumora::platform::Size{800, 600}}));
  // Any owner lookup would fail the test: a readable frame ends the check first.
  EXPECT_CALL(mock, getPid(_)).Times(0);
  EXPECT_TRUE(isValid());
}

TEST_F(ElementValidityTest, OwnerThatDoesNotAnswerIsLogged) {
  // A pid query failing with cannotComplete reaches the logging branch, and the line names the
  // error by its case name.
  ON_CALL(mock, getPid(window)).WillByDefault(Return(AXResult<Pid>{AXError::cannotComplete, 0}));
  EXPECT_FALSE(isValid());
  EXPECT_EQ(logs.lines(), std::vector<std::string>{"[DEBUG] isValidElement validation failed | operationFailed"});
}

TEST_F(ElementValidityTest, ElementWithoutOwnerIsInvalidWithoutALogLine) {
  // invalidUIElement reads as no owner rather than as an error, so the check fails quietly.
  ON_CALL(mock, getPid(window)).WillByDefault(Return(AXResult<Pid>{AXError::invalidUIElement, 0}));
  EXPECT_FALSE(isValid());
  EXPECT_TRUE(logs.lines().empty());
}

}  // namespace
}  // namespace vitrail
