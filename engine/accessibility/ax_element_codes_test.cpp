// The error convention against every answer code, on an accessibility interface that gives any
// code on demand.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/accessibility/ax_element.h"
#include "engine/accessibility/private_accessibility.h"
#include "engine/accessibility/testing/mock_accessibility.h"
#include "engine/model/errors.h"
#include "engine/model/testing/test_element.h"

namespace vitrail {
namespace {

namespace ax = lumora::platform::ax;
using lumora::platform::AXError;
using lumora::platform::AXResult;
using lumora::platform::Value;
using ::testing::_;
using ::testing::Return;

// Every failure code that must read as "no value"; -25204 is the only one that throws.
const std::vector<AXError> kQuietFailures = {
    AXError::failure,           AXError::illegalArgument, AXError::invalidUIElement, AXError::attributeUnsupported,
    AXError::actionUnsupported, AXError::apiDisabled,     AXError::noValue,          AXError::notImplemented,
};

// Drives AXElement against a gMock accessibility interface: every platform call the element makes
// lands on `mock`, so each test picks the exact answer code and value.
class AXElementCodesTest : public ::testing::Test {
 protected:
  testing::MockAccessibilityPlatform platform;
  // Installs the mock as the current platform for the fixture's lifetime; declared after
  // `platform`, so it is built after it and torn down before it.
  lumora::platform::ScopedPlatform scope{platform};
  testing::MockAccessibility& mock = platform.accessibilityMock;
  // One fixed element; expectations match on element.element(), which checks that each call
  // targets this element.
  const AXElement element{testing::element(1)};

  // ON_CALL rather than EXPECT_CALL, so a read may run any number of times and a loop can replace
  // the answer; the most recent ON_CALL wins.
  void answerAttribute(const std::string& attribute, AXResult<Value> result) {
    ON_CALL(mock, copyAttributeValue(_, attribute)).WillByDefault(Return(result));
  }
};

// Passes only on AccessibilityErrorException with operationFailed; a normal return records a
// failure, and any other exception propagates and fails the test.
void expectOperationFailed(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "expected operationFailed";
  } catch (const AccessibilityErrorException& error) {
    EXPECT_EQ(error.code(), AccessibilityError::operationFailed);
  }
}

// One row per typed read: its attribute, a value it must convert, a value it must reject, and a
// probe that is true only when the read produced something.
struct ReadCase {
  const char* name;
  const char* attribute;
  Value value;                                       // a value of the kind the read converts
  Value otherKind;                                   // a value of another kind
  std::function<bool(const AXElement&)> readsValue;  // present (or true, for the flags)
  // Test names and failure messages then show the row's name rather than its raw bytes.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// The list that children() and windows() must accept; converted, it keeps the order 7 then 8.
const Value kElementList = lumora::platform::Array{Value(testing::element(7)), Value(testing::element(8))};

// The otherKind column differs from `value` only in kind: a Size for position and a Point for size
// show that value objects do not cross-convert, "yes" shows a string is no Boolean, and an array
// holding one string shows that one unconvertible item rejects the whole list.
const ReadCase kReads[] = {
    {"title", ax::kTitle, "Inbox", 3, [](const AXElement& e) { return e.title().has_value(); }},
    {"role", ax::kRole, "AXWindow", true, [](const AXElement& e) { return e.role().has_value(); }},
    {"subrole", ax::kSubrole, "AXDialog", 1.5, [](const AXElement& e) { return e.subrole().has_value(); }},
    {"isMinimized", ax::kMinimized, true, "yes", [](const AXElement& e) { return e.isMinimized(); }},
    {"isFullscreen", ax::kFullScreen, true, "yes", [](const AXElement& e) { return e.isFullscreen(); }},
    {"isMainWindow", ax::kMain, true, "yes", [](const AXElement& e) { return e.isMainWindow(); }},
    {"position", ax::kPosition, lumora::platform::Point{1, 2}, lumora::platform::Size{1, 2},
     [](const AXElement& e) { return e.position().has_value(); }},
    {"size", ax::kSize, lumora::platform::Size{1, 2}, lumora::platform::Point{1, 2},
     [](const AXElement& e) { return e.size().has_value(); }},
    {"parent", ax::kParent, testing::element(7), "x", [](const AXElement& e) { return e.parent().has_value(); }},
    {"children", ax::kChildren, kElementList, lumora::platform::Array{Value("x")},
     [](const AXElement& e) { return e.children().has_value(); }},
    {"windows", ax::kWindows, kElementList, testing::element(7),
     [](const AXElement& e) { return e.windows().has_value(); }},
    {"focusedWindow", ax::kFocusedWindow, testing::element(7), "x",
     [](const AXElement& e) { return e.focusedWindow().has_value(); }},
    {"closeButton", ax::kCloseButton, testing::element(7), "x",
     [](const AXElement& e) { return e.closeButton().has_value(); }},
    {"minimizeButton", ax::kMinimizeButton, testing::element(7), "x",
     [](const AXElement& e) { return e.minimizeButton().has_value(); }},
    {"zoomButton", ax::kZoomButton, testing::element(7), "x",
     [](const AXElement& e) { return e.zoomButton().has_value(); }},
};

// Runs every test below once per row of kReads.
class AXElementReadTest : public AXElementCodesTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(AXElementReadTest, ReadsItsAttributeAndConvertsIt) {
  // EXPECT_CALL with the exact element and name checks that each read asks for its own attribute,
  // exactly once.
  EXPECT_CALL(mock, copyAttributeValue(element.element(), GetParam().attribute))
      .WillOnce(Return(AXResult<Value>{AXError::success, GetParam().value}));
  EXPECT_TRUE(GetParam().readsValue(element));
}

TEST_P(AXElementReadTest, ValueOfAnotherKindReadsAsAbsent) {
  // For the flag rows, a rejected value reads as false, the same as absent.
  answerAttribute(GetParam().attribute, {AXError::success, GetParam().otherKind});
  EXPECT_FALSE(GetParam().readsValue(element));
}

TEST_P(AXElementReadTest, EveryFailureButCannotCompleteReadsAsAbsent) {
  // Each quiet code in turn replaces the default answer; the value is empty, so only the code
  // decides the result.
  for (AXError code : kQuietFailures) {
    // All codes share one assertion, so this names the failing code in the message.
    SCOPED_TRACE(lumora::platform::code(code));
    answerAttribute(GetParam().attribute, {code, {}});
    EXPECT_FALSE(GetParam().readsValue(element));
  }
}

TEST_P(AXElementReadTest, CannotCompleteThrowsOperationFailed) {
  // Cannot-complete must surface as operationFailed through every read, including the flags that
  // otherwise return false.
  answerAttribute(GetParam().attribute, {AXError::cannotComplete, {}});
  expectOperationFailed([&] { GetParam().readsValue(element); });
}

// Names each instance after its row, e.g.
// Attributes/AXElementReadTest.ReadsItsAttributeAndConvertsIt/title.
INSTANTIATE_TEST_SUITE_P(Attributes, AXElementReadTest, ::testing::ValuesIn(kReads),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AXElementCodesTest, ConvertedValuesKeepWhatThePlatformGave) {
  // A negative and a fractional coordinate show the point passes through unrounded.
  answerAttribute(ax::kPosition, {AXError::success, lumora::platform::Point{-5, 12.5}});
  answerAttribute(ax::kWindows, {AXError::success, kElementList});
  EXPECT_EQ(element.position(), (lumora::platform::Point{-5, 12.5}));
  // Each element is wrapped as it came, in the platform's order.
  EXPECT_EQ(element.windows(),
            (std::vector<AXElement>{AXElement(testing::element(7)), AXElement(testing::element(8))}));
}

TEST_F(AXElementCodesTest, GenericAttributeReadsAnyTypeAndRejectsOtherKinds) {
  // attribute<T> reads any type that has a ValueCast, not only the named readers.
  answerAttribute(ax::kUrl, {AXError::success, lumora::platform::Url{"file:///Applications/Mail.app/"}});
  EXPECT_EQ(element.attribute<lumora::platform::Url>(ax::kUrl),
            lumora::platform::Url{"file:///Applications/Mail.app/"});
  // The same URL value read as a string is absent, because ValueCast<std::string> accepts only
  // string values.
  EXPECT_EQ(element.attribute<std::string>(ax::kUrl), std::nullopt);
}

// windowID() and processID() pass 0 on and throw on -25204; axElementWindowID() never throws
// and reads 0 as no window.
TEST_F(AXElementCodesTest, WindowNumberZeroIsAWindowIDButNoAxElementWindowID) {
  // 0 is a successful answer: windowID() passes it on, while axElementWindowID() reads it as no
  // window.
  ON_CALL(mock, getWindow(_)).WillByDefault(Return(AXResult<lumora::platform::WindowNumber>{AXError::success, 0}));
  EXPECT_EQ(element.windowID(), 0u);
  EXPECT_EQ(axElementWindowID(element), std::nullopt);

  // A nonzero number reads the same through both.
  ON_CALL(mock, getWindow(_)).WillByDefault(Return(AXResult<lumora::platform::WindowNumber>{AXError::success, 88}));
  EXPECT_EQ(element.windowID(), 88u);
  EXPECT_EQ(axElementWindowID(element), 88u);
}

TEST_F(AXElementCodesTest, WindowNumberFailures) {
  for (AXError code : kQuietFailures) {
    SCOPED_TRACE(lumora::platform::code(code));
    // Each quiet code gives none through both readers, with no throw.
    ON_CALL(mock, getWindow(_)).WillByDefault(Return(AXResult<lumora::platform::WindowNumber>{code, 0}));
    EXPECT_EQ(element.windowID(), std::nullopt);
    EXPECT_EQ(axElementWindowID(element), std::nullopt);
  }
  // On cannot-complete only windowID() throws; axElementWindowID() still answers none.
  ON_CALL(mock, getWindow(_))
      .WillByDefault(Return(AXResult<lumora::platform::WindowNumber>{AXError::cannotComplete, 0}));
  expectOperationFailed([&] { (void)element.windowID(); });
  EXPECT_EQ(axElementWindowID(element), std::nullopt);
}

TEST_F(AXElementCodesTest, MissingPrivateWindowCallReadsAsAbsentWithoutThrowing) {
  // A nullopt answer from getWindow means the platform lacks the private call; both readers give
  // none instead of throwing.
  ON_CALL(mock, getWindow(_)).WillByDefault(Return(std::nullopt));
  EXPECT_EQ(element.windowID(), std::nullopt);
  EXPECT_EQ(axElementWindowID(element), std::nullopt);
}

TEST_F(AXElementCodesTest, ProcessIDFollowsTheSameRules) {
  // Pid 0 passes through as a value, a quiet code gives none, and cannot-complete throws, as with
  // windowID().
  ON_CALL(mock, getPid(_)).WillByDefault(Return(AXResult<lumora::platform::Pid>{AXError::success, 0}));
  EXPECT_EQ(element.processID(), 0);
  ON_CALL(mock, getPid(_)).WillByDefault(Return(AXResult<lumora::platform::Pid>{AXError::invalidUIElement, 0}));
  EXPECT_EQ(element.processID(), std::nullopt);
  ON_CALL(mock, getPid(_)).WillByDefault(Return(AXResult<lumora::platform::Pid>{AXError::cannotComplete, 0}));
  expectOperationFailed([&] { (void)element.processID(); });
}

TEST_F(AXElementCodesTest, WritesAndActionsThrowOnlyOnCannotComplete) {
  // Writes and actions return normally on every quiet code, so a caller learns of such a failure
  // only by reading the attribute back.
  for (AXError code : kQuietFailures) {
    SCOPED_TRACE(lumora::platform::code(code));
    ON_CALL(mock, setAttributeValue(_, _, _)).WillByDefault(Return(code));
    ON_CALL(mock, performAction(_, _)).WillByDefault(Return(code));
    EXPECT_NO_THROW(element.setAttribute(ax::kMinimized, true));
    EXPECT_NO_THROW(element.performAction(ax::kActionRaise));
  }
  ON_CALL(mock, setAttributeValue(_, _, _)).WillByDefault(Return(AXError::cannotComplete));
  ON_CALL(mock, performAction(_, _)).WillByDefault(Return(AXError::cannotComplete));
  expectOperationFailed([&] { element.setAttribute(ax::kMinimized, true); });
  expectOperationFailed([&] { element.performAction(ax::kActionRaise); });
}

TEST_F(AXElementCodesTest, WritesPassNameAndValueThrough) {
  // The Point is compared after being wrapped in a Value, which is the form setAttribute hands to
  // the platform.
  EXPECT_CALL(mock, setAttributeValue(element.element(), ax::kPosition, Value(lumora::platform::Point{3, 4})))
      .WillOnce(Return(AXError::success));
  EXPECT_CALL(mock, performAction(element.element(), ax::kActionPress)).WillOnce(Return(AXError::success));
  element.setAttribute(ax::kPosition, lumora::platform::Point{3, 4});
  element.performAction(ax::kActionPress);
}

TEST_F(AXElementCodesTest, AddNotificationAcceptsRegisteredUnsupportedAndNotImplemented) {
  struct Case {
    AXError code;
    bool throws;
  };
  // Registration throws on every code except these four; invalid element and invalid observer
  // throw, unlike the quiet codes of reads.
  const Case cases[] = {
      {AXError::success, false},         {AXError::notificationUnsupported, false},
      {AXError::notImplemented, false},  {AXError::notificationAlreadyRegistered, false},
      {AXError::invalidUIElement, true}, {AXError::cannotComplete, true},
      {AXError::failure, true},          {AXError::invalidUIElementObserver, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lumora::platform::code(c.code));
    // A fresh observer per case, so each EXPECT_CALL is verified on its own when the observer
    // leaves scope.
    testing::MockObserver observer;
    // The nullptr argument checks that registration passes no context.
    EXPECT_CALL(observer, addNotification(element.element(), ax::kWindowCreated, nullptr)).WillOnce(Return(c.code));
    if (c.throws) {
      expectOperationFailed([&] { element.addNotification(observer, ax::kWindowCreated); });
    } else {
      EXPECT_NO_THROW(element.addNotification(observer, ax::kWindowCreated));
    }
  }
}

TEST_F(AXElementCodesTest, MessagingTimeoutReportsWhetherThePlatformAcceptedIt) {
  // Success and then an error: setMessagingTimeout reports them as true and false, and throws on
  // neither.
  EXPECT_CALL(mock, setMessagingTimeout(element.element(), 2.0f))
      .WillOnce(Return(AXError::success))
      .WillOnce(Return(AXError::illegalArgument));
  EXPECT_TRUE(element.setMessagingTimeout(2.0f));
  EXPECT_FALSE(element.setMessagingTimeout(2.0f));
}

TEST_F(AXElementCodesTest, RemoteTokenCarriesPidTagAndElementNumberLittleEndian) {
  // The exact bytes makeRemoteToken must produce for pid 412 and element number 7; any change to
  // the token layout fails here.
  const std::array<std::uint8_t, 20> expected = {0x9C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x6F, 0x63,
                                                 0x6F, 0x63, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_CALL(mock, createWithRemoteToken(expected)).WillOnce(Return(testing::element(5)));
  // The element the platform returns for the token comes back wrapped in an AXElement.
  EXPECT_EQ(axCreateElementFromToken(412, 7), AXElement(testing::element(5)));
}

TEST_F(AXElementCodesTest, RemoteTokenWithoutElementOrPrivateCallGivesNone) {
  // None arises two ways: the platform lacks the call (nullopt), or it answers with a null
  // element.
  EXPECT_CALL(mock, createWithRemoteToken(_))
      .WillOnce(Return(std::nullopt))
      .WillOnce(Return(lumora::platform::Element()));
  EXPECT_EQ(axCreateElementFromToken(412, 7), std::nullopt);
  EXPECT_EQ(axCreateElementFromToken(412, 7), std::nullopt);
}

}  // namespace
}  // namespace vitrail
