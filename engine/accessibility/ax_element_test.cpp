// The accessibility layer against a simulated desktop: what real applications answer, including
// ones that hang or have quit.

#include "engine/accessibility/ax_element.h"

#include <gtest/gtest.h>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/model/errors.h"

namespace vitrail {
namespace {

namespace ax = lumora::platform::ax;
using lumora::platform::sim::WindowSpec;
using lumora::runtime::seconds;
using testing::appSpec;
using testing::windowSpec;

// Each test starts with one running application and one open window titled Inbox, held as the
// element the brute-force scan would reach.
class AXElementTest : public testing::SimDesktopTest {
 protected:
  // Members initialise in declaration order: the pid exists before the window opens, and the
  // window before its element is made.
  Pid pid = desktop.launch(appSpec("com.example.mail", "Mail"));
  lumora::platform::WindowNumber windowNumber = desktop.openWindow(pid, windowSpec("Inbox"));
  AXElement window = windowElement(windowNumber);
};

TEST_F(AXElementTest, ReadsAWindowsAttributes) {
  EXPECT_EQ(window.title(), "Inbox");
  EXPECT_EQ(window.role(), ax::kRoleWindow);
  EXPECT_EQ(window.subrole(), ax::kSubroleStandardWindow);
  // The spec sets only a title, so this frame is the simulated desktop's default.
  EXPECT_EQ(window.position(), (lumora::platform::Point{100, 100}));
  EXPECT_EQ(window.size(), (lumora::platform::Size{800, 600}));
  EXPECT_EQ(window.windowID(), windowNumber);
  EXPECT_EQ(window.processID(), pid);
  EXPECT_TRUE(window.closeButton());
  // The window reached by remote token equals the one the application lists, because AXElement
  // equality is the platform's element equality.
  EXPECT_EQ(AXElement::application(pid).windows(), std::vector<AXElement>{window});
}

TEST_F(AXElementTest, AttributeTheElementDoesNotHaveReadsAsAbsent) {
  const AXElement app = AXElement::application(pid);
  // An application element has no minimized attribute and no close button; both read as absent,
  // not as errors.
  EXPECT_FALSE(app.isMinimized());
  EXPECT_EQ(app.closeButton(), std::nullopt);
  EXPECT_EQ(window.attribute<lumora::platform::Url>(ax::kUrl), std::nullopt);
}

TEST_F(AXElementTest, ElementOfAQuitProcessReadsAsAbsent) {
  // Once the process has quit, reads of the kept element are absent and actions return normally.
  desktop.terminate(pid);
  EXPECT_EQ(window.title(), std::nullopt);
  EXPECT_FALSE(window.isMinimized());
  EXPECT_EQ(window.windowID(), std::nullopt);
  EXPECT_NO_THROW(window.performAction(ax::kActionRaise));
}

TEST_F(AXElementTest, HungProcessThrowsOnceTheMessagingTimeoutRanOut) {
  desktop.hang(pid);
  const auto start = elapsed();
  try {
    (void)window.isMinimized();
    FAIL() << "a hung process must not read as a value";
  } catch (const AccessibilityErrorException& error) {
    EXPECT_EQ(error.code(), AccessibilityError::operationFailed);
  }
  // Virtual time makes the wait exact: with no timeout set, the read blocks for 6 seconds before
  // throwing.
  EXPECT_EQ(elapsed() - start, seconds(6.0)) << "the platform's default timeout";
}

TEST_F(AXElementTest, MessagingTimeoutsBoundHowLongAHungProcessIsWaitedFor) {
  desktop.hang(pid);
  // A timeout set on the system-wide element becomes the default for every element, so the
  // window's read gives up after 2 seconds.
  ASSERT_TRUE(AXElement::systemWide().setMessagingTimeout(2.0f));
  auto start = elapsed();
  EXPECT_THROW((void)window.title(), AccessibilityErrorException);
  EXPECT_EQ(elapsed() - start, seconds(2.0)) << "the system-wide timeout is every element's default";

  // A timeout set on the window itself overrides the system-wide 2 seconds.
  ASSERT_TRUE(window.setMessagingTimeout(0.5f));
  start = elapsed();
  EXPECT_THROW(window.performAction(ax::kActionRaise), AccessibilityErrorException);
  EXPECT_EQ(elapsed() - start, seconds(0.5)) << "an element's own timeout wins";
}

TEST_F(AXElementTest, WritesTakeEffectAndActionsReachTheApplication) {
  // Checked twice: read back through accessibility and in the simulated desktop's own state.
  window.setAttribute(ax::kMinimized, true);
  EXPECT_TRUE(window.isMinimized());
  EXPECT_TRUE(desktop.window(windowNumber)->spec.minimized);

  window.setAttribute(ax::kMinimized, false);
  // Pressing the close button through accessibility removes the window from the desktop.
  window.closeButton()->performAction(ax::kActionPress);
  EXPECT_FALSE(desktop.window(windowNumber));
}

TEST_F(AXElementTest, RegisteringTwiceSucceedsAndAQuitProcessesElementThrows) {
  // The observer is created directly on the current platform for the application's pid.
  auto observer = lumora::platform::current().accessibility().createObserver(pid, {});
  ASSERT_TRUE(observer.ok());
  EXPECT_NO_THROW(window.addNotification(*observer.value, ax::kTitleChanged));
  EXPECT_NO_THROW(window.addNotification(*observer.value, ax::kTitleChanged));

  // After the process quits, registration throws, unlike reads and actions, which go quiet.
  desktop.terminate(pid);
  EXPECT_THROW(window.addNotification(*observer.value, ax::kWindowMoved), AccessibilityErrorException);
}

}  // namespace
}  // namespace vitrail
