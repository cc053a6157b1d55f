/*
 * Tests groupAtPoint against a simulated desktop with Stage Manager on and two strip groups:
 * Mail's two windows on the first button and nothing on the second. One test checks a real strip
 * button's frame, its window order and its edges. A table of cases then checks that other points
 * and broken attribute reads all give no group. For the broken reads, the current platform is
 * swapped for one whose accessibility answers a single attribute with a fixed result. A last test
 * compares Group equality with DockMonitor::stageGroupKey.
 */
#include "app/dock/stage_manager_hover_detector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/dock/dock_monitor.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_test_support.h"
#include "platform/testing/forwarding_accessibility.h"
#include "platform/testing/forwarding_platform.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
using platform::AXError;
using platform::AXResult;
using platform::Point;
using platform::Rect;
using platform::Value;
using platform::WindowNumber;
using StageManagerHoverDetector::Group;
using StageManagerHoverDetector::groupAtPoint;

// Names each case of a table after its `name`.
struct CaseName {
  // Used as the name generator of the instantiated table, so each `name` must be unique and made
  // only of letters, digits and underscores, as GoogleTest requires.
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// Answers one attribute of every element with a fixed result and passes everything else on.
class TamperedAccessibility final : public platform::testing::ForwardingAccessibility {
 public:
  TamperedAccessibility(platform::Accessibility& base, std::string attribute, AXResult<Value> answer)
      : ForwardingAccessibility(base), attribute_(std::move(attribute)), answer_(std::move(answer)) {}

  AXResult<Value> copyAttributeValue(const platform::Element& element, const std::string& attribute) override {
    // The override ignores the element, so every element's read of that attribute gets the same
    // answer. For example, answering kRole with "AXGroup" makes even the real strip button fail
    // the role check.
    if (attribute == attribute_) return answer_;
    return ForwardingAccessibility::copyAttributeValue(element, attribute);
  }

 private:
  std::string attribute_;
  AXResult<Value> answer_;
};

// Forwards everything to the base platform except accessibility, which it replaces with a
// TamperedAccessibility built over the base's own.
class TamperedPlatform final : public platform::testing::ForwardingPlatform {
 public:
  TamperedPlatform(platform::Platform& base, std::string attribute, AXResult<Value> answer)
      : ForwardingPlatform(base), accessibility_(base.accessibility(), std::move(attribute), std::move(answer)) {}
  platform::Accessibility& accessibility() override { return accessibility_; }

 private:
  TamperedAccessibility accessibility_;
};

Point centre(const Rect& frame) { return {frame.midX(), frame.midY()}; }

// Stage Manager on with two groups: Mail's two windows on the first button, nothing on the second.
class StageManagerHoverDetectorTest : public sim::SimDesktopTest {
 protected:
  StageManagerHoverDetectorTest() {
    mail = launchApp("Mail");
    inbox = openWindow(mail, "Inbox", {{300, 300}, {400, 300}});
    draft = openWindow(mail, "Draft", {{320, 320}, {400, 300}});
    // Draft is listed before Inbox although it was opened second. This lets the first test prove
    // that the window order comes from the strip and not from the order of opening.
    desktop.setStageManagerGroups({{{draft, inbox}}, {{}}});
    desktop.setStageManagerEnabled(true);
  }

  // Makes the simulated desktop the current platform for the whole test, so groupAtPoint reads it
  // through platform::current().
  platform::ScopedPlatform platformScope{desktop};
  platform::Pid mail = 0;
  WindowNumber inbox = 0;
  WindowNumber draft = 0;
};

TEST_F(StageManagerHoverDetectorTest, AStripButtonGivesItsFrameAndWindowsInTheListedOrder) {
  const Rect button = sim::SimDesktop::stageButtonFrame(0);
  const auto group = groupAtPoint(centre(button));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->frame, button);
  EXPECT_THAT(group->windowIDs, ::testing::ElementsAre(draft, inbox));
  // The two corner checks together show that the hit area includes minX and excludes maxX.
  EXPECT_EQ(groupAtPoint({button.minX(), button.minY()}), group) << "the button's top-left corner is inside";
  EXPECT_EQ(groupAtPoint({button.maxX(), button.minY()}), std::nullopt) << "its right edge is outside";
}

enum class Where { firstButton, emptyButton, closeButton, dockIcon, nowhere };

struct NoGroupCase {
  const char* name;
  Where where;
  bool stageManagerOn = true;
  // An attribute whose every read answers `answer` instead.
  const char* tampered = nullptr;
  AXResult<Value> answer{};
};

std::ostream& operator<<(std::ostream& out, const NoGroupCase& c) { return out << c.name; }

class StageManagerNoGroupTest : public StageManagerHoverDetectorTest,
                                public ::testing::WithParamInterface<NoGroupCase> {
 protected:
  Point pointOf(Where where) const {
    switch (where) {
      case Where::firstButton: return centre(sim::SimDesktop::stageButtonFrame(0));
      case Where::emptyButton: return centre(sim::SimDesktop::stageButtonFrame(1));
      // Draft's origin is (320, 320), so the point is (335, 334).
      case Where::closeButton: return {320 + 8 + 7, 320 + 7 + 7};  // the Draft window's close button
      case Where::dockIcon: return centre(*desktop.dockItemFrame("com.example.Mail"));
      case Where::nowhere: return {1200, 150};
    }
    // Reached only if `where` holds a value outside the enum.
    return {};
  }
};

TEST_P(StageManagerNoGroupTest, AnythingElseIsNoGroup) {
  const NoGroupCase& c = GetParam();
  desktop.setStageManagerEnabled(c.stageManagerOn);
  std::optional<TamperedPlatform> tampered;
  // The optional keeps the tampered platform alive for the whole test body. Because it is declared
  // before `scope`, it is destroyed after `scope` stops installing it.
  if (c.tampered != nullptr) tampered.emplace(desktop, c.tampered, c.answer);
  platform::ScopedPlatform scope(tampered ? static_cast<platform::Platform&>(*tampered) : desktop);

  // Every case in the table expects no group, whatever the point or the tampered attribute.
  EXPECT_EQ(groupAtPoint(pointOf(c.where)), std::nullopt);
}

// Wraps a value as a successful read, for the cases that give a well-formed but wrong answer.
AXResult<Value> answer(Value value) { return {AXError::success, std::move(value)}; }

// The cases cover points that are not strip buttons, a strip button with no windows, Stage Manager
// switched off, and each read groupAtPoint makes being unreadable or malformed. The window-list
// case on another application's button shows that a list alone is not enough without the owner
// check.
INSTANTIATE_TEST_SUITE_P(
    Points, StageManagerNoGroupTest,
    ::testing::Values(
        NoGroupCase{"OrdinaryButtonOfAnotherApplication", Where::closeButton},
        NoGroupCase{"DockIcon", Where::dockIcon},
        NoGroupCase{"NothingUnderThePoint", Where::nowhere},
        NoGroupCase{"EmptyWindowList", Where::emptyButton},
        NoGroupCase{"StageManagerOff", Where::firstButton, false},
        NoGroupCase{"ButtonOfAnotherApplicationWithAWindowList", Where::closeButton, true, platform::ax::kWindowsIDs,
                    answer(Value(platform::Array{Value(1001)}))},
        NoGroupCase{"AnotherRole", Where::firstButton, true, platform::ax::kRole, answer(Value("AXGroup"))},
        NoGroupCase{"RoleUnreadable", Where::firstButton, true, platform::ax::kRole, {AXError::cannotComplete, {}}},
        NoGroupCase{"WindowListMissing", Where::firstButton, true, platform::ax::kWindowsIDs, {AXError::noValue, {}}},
        NoGroupCase{"WindowListNotAnArray", Where::firstButton, true, platform::ax::kWindowsIDs, answer(Value(1001))},
        NoGroupCase{"WindowListWithText", Where::firstButton, true, platform::ax::kWindowsIDs,
                    answer(Value(platform::Array{Value(1001), Value("1002")}))},
        NoGroupCase{"WindowNumberOutOfRange", Where::firstButton, true, platform::ax::kWindowsIDs,
                    answer(Value(platform::Array{Value(std::int64_t{-1})}))},
        NoGroupCase{"PositionUnreadable", Where::firstButton, true, platform::ax::kPosition,
                    {AXError::attributeUnsupported, {}}},
        NoGroupCase{"SizeNotAGeometryValue", Where::firstButton, true, platform::ax::kSize, answer(Value("120x120"))},
        NoGroupCase{"SizeGivenAsAPoint", Where::firstButton, true, platform::ax::kSize, answer(Value(Point{120, 120}))}),
    CaseName());

// Group's defaulted equality compares the frame and the vector element by element, so the window
// order matters to it but not to stageGroupKey.
TEST(StageManagerGroup, EqualityKeepsTheOrderWhileTheStageGroupKeyIgnoresIt) {
  const Rect frame{{8, 41}, {120, 120}};
  const Group group{frame, {1001, 1002}};
  const Group reordered{frame, {1002, 1001}};
  EXPECT_EQ(group, (Group{frame, {1001, 1002}}));
  EXPECT_NE(group, reordered);
  // Same windows at a different frame origin (y 177 against 41) must also compare unequal.
  EXPECT_NE(group, (Group{{{8, 177}, {120, 120}}, {1001, 1002}}));
  EXPECT_EQ(DockMonitor::stageGroupKey(group), DockMonitor::stageGroupKey(reordered));
}

}  // namespace
}  // namespace lumora::app
