#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/preview/testing/panel_on_desktop_test.h"
#include "app/preview/views/large_preview_view.h"
#include "platform/events.h"

namespace lumora::app {
namespace {

using namespace std::chrono_literals;
using platform::Rect;

// Notes with "Back" behind "Front" (the panel shows Front's card first); large previews on, after
// half a second of rest on a card.
class LargePreviewTest : public testing::PanelOnDesktopTest {
 protected:
  LargePreviewTest() {
    back = open("Back", kBackFrame);
    front = open("Front", kFrontFrame);
    settings.setShowFullSizePreview(true);
    settings.setFullSizeDelay(0.5);
  }
  bool largePreviewShown() const { return controller->largePanel() && controller->largePanel()->isVisible(); }

  static constexpr Rect kBackFrame{{100, 100}, {800, 600}};
  static constexpr Rect kFrontFrame{{300, 200}, {600, 400}};
  platform::WindowNumber back = 0;
  platform::WindowNumber front = 0;
};

// After the delay the window's image fades in over 0.18 s, in a floating panel exactly over the
// window's frame, without the system's shadow, never key.
TEST_F(LargePreviewTest, RestingOnACardShowsTheWindowOverItsOwnFrame) {
  show();
  pointerOntoCard(0);
  runtime.advanceBy(499ms);
  EXPECT_EQ(controller->largePanel(), nullptr);
  runtime.advanceBy(1ms);
  ASSERT_TRUE(largePreviewShown());
  const OwnWindow& large = *controller->largePanel();
  EXPECT_EQ(large.frame(), kFrontFrame);
  EXPECT_EQ(large.level(), WindowLevel::floating);
  EXPECT_FALSE(large.hasShadow());
  EXPECT_TRUE(large.ignoresMouseEvents());
  EXPECT_FALSE(large.isKey());
  EXPECT_EQ(controller->largePreviewWindow()->id, front);
  EXPECT_FALSE(controller->largePreviewView()->isMinimized());
  EXPECT_EQ(controller->largePreviewView()->image().size(), QSize(600, 400));
  EXPECT_EQ(large.alphaValue(), 0);
  runtime.advanceBy(90ms);
  EXPECT_GT(large.alphaValue(), 0.5) << "ease-out: more than half-way at half the time";
  EXPECT_LT(large.alphaValue(), 1);
  runtime.advanceBy(90ms);
  EXPECT_EQ(large.alphaValue(), 1);
}

// With the setting off a hover only marks the card, which the swipes use.
TEST_F(LargePreviewTest, WithTheSettingOffAHoverOnlyMarksTheCard) {
  settings.setShowFullSizePreview(false);
  show();
  pointerOntoCard(1);
  runtime.advanceBy(2s);
  EXPECT_EQ(controller->hoveredCardWindow()->id, back);
  EXPECT_EQ(controller->largePanel(), nullptr);
  EXPECT_EQ(thumbnailLoads, 2) << "the two cards' images only";
}

// The panel appears under a pointer that rests where a card comes: nothing is hovered and no
// large preview is on its way until the pointer moves.
TEST_F(LargePreviewTest, ACardThatAppearsUnderARestingPointerWaitsForItToMove) {
  show();
  const platform::Point onFront = cardCentre(0);
  controller->hidePanel();
  runtime.advanceBy(1s);
  pointerTo(onFront);
  controller->showPreview(application(notes), load(notes), std::nullopt);
  runtime.advanceBy(2s);
  EXPECT_FALSE(view().cardIsHovered(0));
  EXPECT_FALSE(controller->hoveredCardWindow());
  EXPECT_FALSE(largePreviewShown());
  pointerTo({onFront.x + 1, onFront.y});
  EXPECT_TRUE(view().cardIsHovered(0));
  runtime.advanceBy(500ms);
  EXPECT_TRUE(largePreviewShown());
}

TEST_F(LargePreviewTest, LeavingTheCardBeforeTheDelayShowsNothing) {
  show();
  pointerOntoCard(0);
  runtime.advanceBy(400ms);
  pointerTo(onPanel({4, 4}));
  runtime.advanceBy(2s);
  EXPECT_EQ(controller->largePanel(), nullptr);
  EXPECT_FALSE(controller->hoveredCardWindow());
}

// Moving on to the next card hides the first preview (0.1 s, ease-in); the next one fades in anew
// after its own delay.
TEST_F(LargePreviewTest, MovingFromCardToCardHidesTheFirstAndShowsTheNextAfterTheDelay) {
  show();
  pointerOntoCard(0);
  runtime.advanceBy(1s);
  ASSERT_TRUE(largePreviewShown());
  pointerOntoCard(1);
  EXPECT_FALSE(controller->largePreviewWindow());
  runtime.advanceBy(50ms);
  EXPECT_LT(controller->largePanel()->alphaValue(), 0.9);
  EXPECT_GT(controller->largePanel()->alphaValue(), 0.5) << "ease-in: less than half-way at half the time";
  runtime.advanceBy(60ms);
  EXPECT_FALSE(largePreviewShown());
  runtime.advanceBy(390ms);
  ASSERT_TRUE(largePreviewShown());
  EXPECT_EQ(controller->largePanel()->frame(), kBackFrame);
  EXPECT_EQ(controller->largePreviewWindow()->id, back);
  EXPECT_EQ(controller->largePanel()->alphaValue(), 0);
}

// Without animations the preview comes and goes at once; hiding the panel takes it along.
TEST_F(LargePreviewTest, WithoutAnimationsThePreviewComesAndGoesAtOnceAndGoesWithThePanel) {
  settings.setAnimationEnabled(false);
  show();
  pointerOntoCard(0);
  runtime.advanceBy(500ms);
  ASSERT_TRUE(largePreviewShown());
  EXPECT_EQ(controller->largePanel()->alphaValue(), 1);
  controller->hidePanel();
  EXPECT_FALSE(largePreviewShown());
  EXPECT_FALSE(controller->largePreviewWindow());
}

// A minimized window is drawn dimmed over the frame the window server keeps for it.
TEST_F(LargePreviewTest, AMinimizedWindowIsShownDimmedOverItsRecordedFrame) {
  const platform::WindowNumber hidden = open("Hidden", {{200, 150}, {500, 300}}, true);
  show();
  pointerOntoCard(cardOf(hidden));
  runtime.advanceBy(1s);
  ASSERT_TRUE(largePreviewShown());
  EXPECT_EQ(controller->largePanel()->frame(), (Rect{{200, 150}, {500, 300}}));
  EXPECT_TRUE(controller->largePreviewView()->isMinimized());
}

// No image (a failed capture, no permission) means no preview.
TEST_F(LargePreviewTest, WithoutAnImageNothingIsShown) {
  imagesAvailable = false;
  show();
  pointerOntoCard(0);
  runtime.advanceBy(2s);
  EXPECT_EQ(controller->largePanel(), nullptr);
  EXPECT_EQ(controller->hoveredCardWindow()->id, front);
}

// The preview takes no input: a click at its place, beside the panel, goes where it would without
// it (here to the rest of the desktop, which the global monitors see).
TEST_F(LargePreviewTest, ClicksPassThroughThePreview) {
  show();
  pointerOntoCard(0);
  runtime.advanceBy(1s);
  ASSERT_TRUE(largePreviewShown());
  std::vector<platform::EventType> global;
  std::vector<platform::EventType> local;
  const auto globalMonitor = desktop.events().addGlobalMonitor(
      platform::eventMask(platform::EventType::leftMouseDown),
      [&](const platform::Event& event) { global.push_back(event.type); });
  const auto localMonitor = desktop.events().addLocalMonitor(
      platform::eventMask(platform::EventType::leftMouseDown),
      [&](const platform::Event& event) -> std::optional<platform::Event> {
        local.push_back(event.type);
        return event;
      });
  // Both decided while the preview still shows at full strength, before its fade-out begins.
  desktop.eventsSim().movePointerTopLeft({kFrontFrame.midX(), kFrontFrame.midY()}, kScreenHeight);
  desktop.eventsSim().click(platform::sim::MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_EQ(global, std::vector<platform::EventType>{platform::EventType::leftMouseDown});
  EXPECT_TRUE(local.empty());
  desktop.events().removeMonitor(globalMonitor);
  desktop.events().removeMonitor(localMonitor);
}

}  // namespace
}  // namespace lumora::app
