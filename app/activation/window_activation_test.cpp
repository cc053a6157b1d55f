/*
 * Exercises window activation on a simulated desktop with virtual time. WindowActivationTest
 * builds cards by hand without engine records, so every path is a fallback. EngineActivationTest
 * loads cards that carry engine records. Both start with another application active so the
 * editor's activation can be observed. Timing cases advance the clock to 1 ms before each delay
 * and then to the delay itself, which pins when the delayed steps run. Wrapper platforms and fault
 * switches inject failing un-minimize writes, missing private calls or a missing framework.
 */
#include "app/activation/window_activation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/model/testing/tracked_desktop_test.h"
#include "platform/testing/forwarding_accessibility.h"
#include "platform/testing/forwarding_platform.h"

namespace lumora::app {
namespace {

namespace ax = platform::ax;
namespace sim = platform::sim;
using platform::Element;
using platform::SpaceID;
using platform::WindowNumber;
using ::testing::IsEmpty;

// An application that cannot complete its next few un-minimizes (-25204), as one busy for a moment.
class BusyAccessibility final : public platform::testing::ForwardingAccessibility {
 public:
  using ForwardingAccessibility::ForwardingAccessibility;
  platform::AXError setAttributeValue(const Element& element, const std::string& attribute,
                                      const platform::Value& value) override {
    // Only writes to the minimized attribute fail, and only while failingWrites is positive; each
    // failure uses one up, so with 1 the first un-minimize fails and the next goes through.
    if (attribute == ax::kMinimized && failingWrites > 0) {
      --failingWrites;
      return platform::AXError::cannotComplete;
    }
    return ForwardingAccessibility::setAttributeValue(element, attribute, value);
  }
  int failingWrites = 0;
};

class BusyPlatform final : public platform::testing::ForwardingPlatform {
 public:
  // Only accessibility is replaced; every other service forwards to base.
  explicit BusyPlatform(platform::Platform& base) : ForwardingPlatform(base), access(base.accessibility()) {}
  platform::Accessibility& accessibility() override { return access; }
  BusyAccessibility access;
};

// Treats the first of the desktop's windows as the front one.
WindowNumber frontWindow(const sim::SimDesktop& desktop) { return desktop.windows().front().number; }
bool isMain(const sim::SimDesktop& desktop, WindowNumber window) { return desktop.window(window)->isMain; }
bool isMinimized(const sim::SimDesktop& desktop, WindowNumber window) { return desktop.window(window)->spec.minimized; }

// Another application is active when each test starts.
class WindowActivationTest : public sim::SimDesktopTest {
 protected:
  WindowActivationTest() {
    // Running the runtime until idle drains the activation's pending work so it cannot leak into
    // the test.
    desktop.openWindow(other, {.title = "Other's"});
    desktop.activate(other);
    runtime.runUntilIdle();
  }

  WindowNumber open(const std::string& title, sim::WindowSpec spec = {}) {
    spec.title = title;
    return desktop.openWindow(editor, spec);
  }
  platform::RunningApplicationPtr app() { return desktop.workspace().runningApplication(editor); }
  // The card of a window on the current Space that the engine has no record of.
  WindowInfo cardOf(WindowNumber number) {
    const sim::WindowState window = *desktop.window(number);
    // capturedWindow and isOnAnotherSpace are left as default-constructed, which sends
    // activateWindow to the fallback's current-Space or minimized path.
    WindowInfo info;
    info.id = number;
    info.title = window.spec.title;
    info.frame = window.spec.frame;
    info.isMinimized = window.spec.minimized;
    info.pid = editor;
    return info;
  }

  bool editorIsActive() const { return desktop.frontmostPid() == editor; }

  platform::Pid editor = launchApp("Editor");
  platform::Pid other = launchApp("Other");
  // Declared after the launches, so both applications start before the desktop is installed as the
  // current platform.
  platform::ScopedPlatform platformScope{desktop};
};

TEST_F(WindowActivationTest, AWindowWithoutEngineRecordIsRaisedAtOnceAndAgainShortlyAfter) {
  const WindowNumber wanted = open("Notes");
  const WindowNumber draft = open("Draft");

  // No engine record means the first raise and activation happen during the call itself.
  activateWindow(cardOf(wanted), app());
  EXPECT_EQ(frontWindow(desktop), wanted);
  EXPECT_TRUE(isMain(desktop, wanted));
  EXPECT_TRUE(editorIsActive());

  // The application puts its other window forward meanwhile; the second raise wins.
  desktop.raiseWindow(draft);
  // At 79 ms the window raised by hand is still in front; at 80 ms the delayed second raise puts
  // Notes back.
  runtime.advanceBy(kRaiseAgainDelay - runtime::seconds(0.001));
  EXPECT_EQ(frontWindow(desktop), draft);
  runtime.advanceBy(runtime::seconds(0.001));
  EXPECT_EQ(frontWindow(desktop), wanted);
}

TEST_F(WindowActivationTest, AMinimizedWindowRestoresTheFirstMinimizedWindowWhoseTitleMatches) {
  struct Case {
    std::string name;
    std::string title;
    std::optional<std::string> restored;  // none: only the application is activated
  };
  // Alpha is the card's window in every case, yet with an empty title Beta is restored, because
  // Beta comes first in the list and an empty title matches any.
  const Case cases[] = {
      {"an empty title matches the first minimized window", "", "Beta"},
      {"a title matches its own window", "Alpha", "Alpha"},
      {"a title no minimized window has", "Gamma", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowNumber alpha = open("Alpha", {.minimized = true});
    const WindowNumber beta = open("Beta", {.minimized = true});  // in front of Alpha
    const WindowNumber gamma = open("Gamma");
    WindowInfo card = cardOf(alpha);
    card.title = c.title;

    activateWindow(card, app());
    const std::map<std::string, WindowNumber> byTitle{{"Alpha", alpha}, {"Beta", beta}};
    // The expected title is mapped to its window; none means both windows stay minimized.
    const std::optional<WindowNumber> restored = c.restored ? std::optional(byTitle.at(*c.restored)) : std::nullopt;
    EXPECT_EQ(isMinimized(desktop, alpha), restored != alpha);
    EXPECT_EQ(isMinimized(desktop, beta), restored != beta);
    if (restored) {
      // The editor must not yet be active 1 ms before kAfterRestoreDelay; at the delay it is
      // active and the restored window is in front and main.
      runtime.advanceBy(kAfterRestoreDelay - runtime::seconds(0.001));
      EXPECT_FALSE(editorIsActive()) << "activated before the restore began";
      runtime.advanceBy(runtime::seconds(0.001));
      EXPECT_EQ(frontWindow(desktop), *restored);
      EXPECT_TRUE(isMain(desktop, *restored));
    }
    // Activation happens in every case, and happens directly when nothing is restored.
    EXPECT_TRUE(editorIsActive());

    // Closing the windows and reactivating the other application resets the desktop for the next
    // case.
    for (const WindowNumber window : {alpha, beta, gamma}) desktop.closeWindow(window);
    desktop.activate(other);
    runtime.runUntilIdle();
  }
}

TEST_F(WindowActivationTest, TheAccessibilityWindowIsFoundByNumberElseByFrameAndTitle) {
  const platform::Rect frame{{200, 150}, {700, 500}};
  const WindowNumber back = open("Report", {.frame = frame});
  const WindowNumber front = open("Report", {.frame = frame});
  const WindowNumber untitled = open("", {.frame = {{0, 300}, {400, 300}}});
  // Two windows share title and frame, listed with the front one first; the untitled window has
  // its own frame.
  const std::vector<Element> elements{windowElement(editor, front), windowElement(editor, back),
                                      windowElement(editor, untitled)};
  // Moving x by d and shrinking height by d puts two of the four measures d apart, so 3.9 stays
  // within the tolerance of 4 and 4 does not.
  auto shifted = [](platform::Rect r, double by) {
    r.origin.x += by;
    r.size.height -= by;
    return r;
  };
  struct Case {
    std::string name;
    bool withWindowNumbers;
    WindowNumber id;
    std::string title;
    platform::Rect frame;
    std::optional<WindowNumber> expected;
  };
  // Without the window call every lookup falls to frame and title; 4242 names no window, so even
  // with numbers the search falls back.
  const Case cases[] = {
      {"the window number wins over the list's order", true, back, "Report", frame, back},
      {"without numbers the first alike in the list's order", false, back, "Report", frame, front},
      {"frames within the tolerance are alike", false, back, "Report", shifted(frame, 3.9), front},
      {"frames at the tolerance are not", false, back, "Report", shifted(frame, kFrameTolerance), std::nullopt},
      {"another title is not alike", false, back, "Summary", frame, std::nullopt},
      {"a window without a title stands for any", false, 4242, "Anything", {{0, 300}, {400, 300}}, untitled},
      {"an unknown number falls back to the frame", true, 4242, "Report", frame, front},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets the switch explicitly, so one case's setting never carries into the next.
    desktop.setPrivateCallMissing(sim::PrivateCall::axGetWindow, !c.withWindowNumbers);
    WindowInfo card;
    card.id = c.id;
    card.title = c.title;
    card.frame = c.frame;
    const std::optional<Element> found = findAccessibilityWindow(elements, card);
    EXPECT_EQ(found, c.expected ? std::optional(windowElement(editor, *c.expected)) : std::nullopt);
  }
}

// A window on another Space: the brute-force element and the front-process call when the
// framework offers them, else the accessibility raise and the application's activation.
TEST_F(WindowActivationTest, AWindowOnAnotherSpaceComesForwardByTheBestWayAvailable) {
  struct Case {
    std::string name;
    std::function<void(sim::SimDesktop&)> fault;
    std::uint64_t elementNumber;
    bool listedInWindows;
    bool frontProcessCalled;
  };
  // Only the first case lets the front-process call run; the fault cases list the window in
  // AXWindows so the accessibility fallback can still find and raise it.
  const Case cases[] = {
      {"through the window server", [](sim::SimDesktop&) {}, 7, false, true},
      {"the framework does not open", [](sim::SimDesktop& d) { d.setSkyLightFrameworkMissing(true); }, 7, true, false},
      {"no element below 1000", [](sim::SimDesktop&) {}, 1000, true, false},
      {"no process serial number",
       [](sim::SimDesktop& d) { d.setPrivateCallMissing(sim::PrivateCall::getProcessForPID, true); }, 7, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh desktop per case keeps the recorded front-process calls from accumulating across
    // cases.
    sim::SimDesktop desk;
    platform::ScopedPlatform scope(desk);
    const platform::Pid pid = desk.launch({.bundleID = "com.example.Editor", .name = "Editor"});
    const SpaceID away = desk.addSpace(1);
    const WindowNumber here = desk.openWindow(pid, {.title = "Here"});
    const WindowNumber there = desk.openWindow(pid, {.title = "There",
                                                     .spaces = std::vector<SpaceID>{away},
                                                     .listedInWindows = c.listedInWindows,
                                                     .elementNumber = c.elementNumber});
    desk.raiseWindow(here);
    c.fault(desk);
    // Built after the fault is applied, so a missing framework yields a loader without its
    // functions.
    const SkyLightLoader loader;
    WindowInfo card;
    card.id = there;
    card.title = "There";
    card.frame = desk.window(there)->spec.frame;
    card.isOnAnotherSpace = true;
    card.pid = pid;

    activateWindow(card, desk.workspace().runningApplication(pid), loader);
    EXPECT_EQ(frontWindow(desk), there);
    EXPECT_TRUE(isMain(desk, there));
    EXPECT_EQ(desk.frontmostPid(), pid);
    if (c.frontProcessCalled) {
      ASSERT_EQ(desk.frontProcessCalls().size(), 1u);
      EXPECT_EQ(desk.frontProcessCalls()[0].pid, pid);
      EXPECT_EQ(desk.frontProcessCalls()[0].window, there);
      EXPECT_EQ(desk.frontProcessCalls()[0].options, 0x200u);
    } else {
      EXPECT_THAT(desk.frontProcessCalls(), IsEmpty());
    }
  }
}

TEST_F(WindowActivationTest, NoApplicationIsRefused) {
  const WindowNumber window = open("Notes");
  // Both entry points throw before touching the desktop, so the other application stays frontmost.
  EXPECT_THROW(activateWindow(cardOf(window), nullptr), std::invalid_argument);
  EXPECT_THROW(activateFallback(cardOf(window), nullptr), std::invalid_argument);
  EXPECT_EQ(desktop.frontmostPid(), other);
}

// Cards built by the window list, with the engine's records.
class EngineActivationTest : public testing::TrackedDesktopTest {
 protected:
  EngineActivationTest() {
    desktop.openWindow(other, {.title = "Other's"});
    desktop.activate(other);
    settle();
  }
  WindowInfo cardOf(WindowNumber number) {
    // The cards come from load(editor) and so carry engine records; a window without a card is a
    // setup error.
    for (WindowInfo& card : load(editor)) {
      if (card.id == number) return card;
    }
    throw std::logic_error("no card for window " + std::to_string(number));
  }

  platform::Pid editor = launchApp("Editor");
  platform::Pid other = launchApp("Other");
};

TEST_F(EngineActivationTest, TheEngineBringsAMinimizedWindowForwardWithTheWindowServer) {
  const WindowNumber wanted = desktop.openWindow(editor, {.title = "Notes", .minimized = true});
  desktop.openWindow(editor, {.title = "Draft"});
  settle();
  const WindowInfo card = cardOf(wanted);
  ASSERT_TRUE(card.capturedWindow);
  ASSERT_TRUE(card.isMinimized);

  activateWindow(card, application(editor));
  // activateWindow returns before the engine works; running the runtime until idle runs the task
  // to completion.
  EXPECT_TRUE(isMinimized(desktop, wanted)) << "the engine works in a task, not during the click";
  runtime.runUntilIdle();
  EXPECT_FALSE(isMinimized(desktop, wanted));
  EXPECT_EQ(frontWindow(desktop), wanted);
  EXPECT_TRUE(isMain(desktop, wanted));
  EXPECT_EQ(desktop.frontmostPid(), editor);
  ASSERT_FALSE(desktop.frontProcessCalls().empty());
  // The last front-process call is checked, since the engine may make others first.
  EXPECT_EQ(desktop.frontProcessCalls().back().window, wanted);
  EXPECT_EQ(desktop.frontProcessCalls().back().options, platform::kFrontProcessWithWindowOptions);
}

TEST_F(EngineActivationTest, WhenTheEngineFailsTheFallbackRestoresTheWindow) {
  const WindowNumber wanted = desktop.openWindow(editor, {.title = "Notes", .minimized = true});
  desktop.openWindow(editor, {.title = "Draft"});
  settle();
  const WindowInfo card = cardOf(wanted);
  ASSERT_TRUE(card.capturedWindow);
  BusyPlatform busy(desktop);
  // Installed after the card is loaded. The single failing write is used up by the engine's
  // un-minimize, and the fallback's own write then succeeds.
  platform::ScopedPlatform scope(busy);
  busy.access.failingWrites = 1;

  activateWindow(card, application(editor));
  runtime.runUntilIdle();
  EXPECT_EQ(busy.access.failingWrites, 0) << "the engine did not try";
  EXPECT_FALSE(isMinimized(desktop, wanted));
  // The fallback activates the application only once the restore has begun.
  EXPECT_NE(desktop.frontmostPid(), editor);
  runtime.advanceBy(kAfterRestoreDelay);
  EXPECT_EQ(desktop.frontmostPid(), editor);
  EXPECT_EQ(frontWindow(desktop), wanted);
  EXPECT_TRUE(isMain(desktop, wanted));
}

}  // namespace
}  // namespace lumora::app
