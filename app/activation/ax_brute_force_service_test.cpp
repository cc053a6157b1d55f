/*
 * Tests the brute-force search against a simulated desktop whose accessibility layer is wrapped.
 * The wrapper lets a test map element ids to any element and make any element report any window
 * number. Each fixture installs the wrapper as the current platform and opens editor windows
 * reachable by element number. The cases pin the id range (0 to 999), the ascending order, the
 * role filter, the lower-id tie-break, and the absence of any call without the remote-token
 * function.
 */
#include "app/activation/ax_brute_force_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_test_support.h"
#include "platform/testing/forwarding_accessibility.h"
#include "platform/testing/forwarding_platform.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
using platform::Element;
using platform::WindowNumber;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;

// Lets element ids name other elements and elements report other window numbers, as a real
// application's elements may.
class RenamingAccessibility final : public platform::testing::ForwardingAccessibility {
 public:
  using ForwardingAccessibility::ForwardingAccessibility;

  // A mapped id takes precedence; a token that does not parse, or an id missing from the map, goes
  // to the simulated desktop unchanged.
  std::optional<Element> createWithRemoteToken(const std::array<std::uint8_t, 20>& token) override {
    const auto parsed = platform::parseRemoteToken(token);
    if (parsed) {
      const auto renamed = elementsByID.find(parsed->elementID);
      if (renamed != elementsByID.end()) return renamed->second;
    }
    return ForwardingAccessibility::createWithRemoteToken(token);
  }
  // The first pair naming the element wins and is reported as a successful read; any other element
  // gets the desktop's own answer.
  std::optional<platform::AXResult<WindowNumber>> getWindow(const Element& element) override {
    for (const auto& [reporting, number] : reportedNumbers) {
      if (reporting == element) return platform::AXResult<WindowNumber>{platform::AXError::success, number};
    }
    return ForwardingAccessibility::getWindow(element);
  }

  // Both stay empty unless a test fills them before searching, which leaves the wrapper
  // transparent.
  std::map<std::uint64_t, Element> elementsByID;
  std::vector<std::pair<Element, WindowNumber>> reportedNumbers;
};

class RenamingPlatform final : public platform::testing::ForwardingPlatform {
 public:
  // access forwards to the base's accessibility, so the simulated windows stay reachable through
  // the wrapper.
  explicit RenamingPlatform(platform::Platform& base) : ForwardingPlatform(base), access(base.accessibility()) {}
  platform::Accessibility& accessibility() override { return access; }
  RenamingAccessibility access;
};

class AXBruteForceServiceTest : public sim::SimDesktopTest {
 protected:
  // A window of the editor's reached only through its element number.
  WindowNumber openNumbered(std::uint64_t elementNumber, bool listed = false) {
    sim::WindowSpec spec;
    spec.title = "Window " + std::to_string(elementNumber);
    spec.elementNumber = elementNumber;
    // With listed false the window stays out of the application's window list, so only the
    // element-id walk can reach it.
    spec.listedInWindows = listed;
    return desktop.openWindow(editor, spec);
  }
  Element elementOf(WindowNumber window) { return windowElement(editor, window); }

  // Members initialize in declaration order, so the wrapper exists and is installed as the current
  // platform before the editor is launched.
  RenamingPlatform renaming{desktop};
  platform::ScopedPlatform platformScope{renaming};
  SkyLightLoader loader;
  platform::Pid editor = launchApp("Editor");
};

// Window 2 is also listed yet appears once, in id order; 1000 is one past the last id tried, so
// its window is absent.
TEST_F(AXBruteForceServiceTest, WindowElementsInElementIDOrderUpTo999) {
  const WindowNumber fifth = openNumbered(5);
  const WindowNumber second = openNumbered(2, true);
  const WindowNumber last = openNumbered(999);
  openNumbered(1000);

  EXPECT_THAT(AXBruteForceService::windowElements(editor, loader),
              ElementsAre(elementOf(second), elementOf(fifth), elementOf(last)));
  EXPECT_THAT(AXBruteForceService::elementForWindow(fifth, editor, loader), Optional(elementOf(fifth)));
}

TEST_F(AXBruteForceServiceTest, WindowsNumberedAbove999AreNeverFound) {
  const WindowNumber far = openNumbered(1000);
  openNumbered(4242);
  EXPECT_THAT(AXBruteForceService::windowElements(editor, loader), IsEmpty());
  EXPECT_EQ(AXBruteForceService::elementForWindow(far, editor, loader), std::nullopt);
}

TEST_F(AXBruteForceServiceTest, ElementsOfOtherRolesAreLeftOut) {
  const WindowNumber window = openNumbered(7);
  const auto closeButton = renaming.access.copyAttributeValue(elementOf(window), platform::ax::kCloseButton);
  ASSERT_TRUE(closeButton.ok());
  // Ids 1 and 2 now name the application element and the close button; neither has the window
  // role, so only id 7 survives.
  renaming.access.elementsByID[1] = renaming.access.createApplication(editor);
  renaming.access.elementsByID[2] = *closeButton.value.element();
  // The button reports its window's number, as the platform's buttons do.
  renaming.access.reportedNumbers.emplace_back(*closeButton.value.element(), window);

  EXPECT_THAT(AXBruteForceService::windowElements(editor, loader), ElementsAre(elementOf(window)));
  EXPECT_THAT(AXBruteForceService::elementForWindow(window, editor, loader), Optional(elementOf(window)));
}

TEST_F(AXBruteForceServiceTest, OfTwoElementsWithOneWindowNumberTheLowerIDWins) {
  const WindowNumber wanted = openNumbered(40);
  const WindowNumber impostor = openNumbered(12);
  // The window at id 12 claims window 40's number; id 12 is tried before 40, so the impostor is
  // returned.
  renaming.access.reportedNumbers.emplace_back(elementOf(impostor), wanted);

  EXPECT_THAT(AXBruteForceService::elementForWindow(wanted, editor, loader), Optional(elementOf(impostor)));
}

TEST_F(AXBruteForceServiceTest, WithoutTheRemoteTokenFunctionNothingIsSearched) {
  const WindowNumber window = openNumbered(3);
  desktop.setSkyLightFrameworkMissing(true);
  // Built after the framework is marked missing, so this loader has no remote-token function;
  // resetting the stats excludes setup calls from the zero count.
  const SkyLightLoader missing;
  desktop.resetAXCallStats();

  EXPECT_THAT(AXBruteForceService::windowElements(editor, missing), IsEmpty());
  EXPECT_EQ(AXBruteForceService::elementForWindow(window, editor, missing), std::nullopt);
  EXPECT_EQ(desktop.axCallStats().total, 0u);
}

TEST_F(AXBruteForceServiceTest, AWindowOfAnotherProcessOrNoneIsNotFound) {
  const platform::Pid other = launchApp("Other");
  sim::WindowSpec spec;
  spec.elementNumber = 3;
  // Another process also has an element 3, and the editor's own window 7-less search must stay
  // within the editor's process; 4242 names no window at all.
  const WindowNumber foreign = desktop.openWindow(other, spec);
  openNumbered(3);

  EXPECT_EQ(AXBruteForceService::elementForWindow(foreign, editor, loader), std::nullopt);
  EXPECT_EQ(AXBruteForceService::elementForWindow(4242, editor, loader), std::nullopt);
}

}  // namespace
}  // namespace lumora::app
