#include "app/qt/sim_own_window.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

// Records the wheel events that reach it.
class WheelRecorder final : public QWidget {
 public:
  std::vector<QPoint> pixelDeltas;
  std::vector<Qt::ScrollPhase> phases;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    pixelDeltas.push_back(event->pixelDelta());
    phases.push_back(event->phase());
  }
};

class SimOwnWindowTest : public ::testing::Test {
 protected:
  SimOwnWindowTest() {
    auto content = std::make_unique<QWidget>();
    content->setFixedSize(300, 200);
    button = new QPushButton("Press me", content.get());
    button->setGeometry(20, 20, 120, 30);
    wheel = new WheelRecorder;
    wheel->setParent(content.get());
    wheel->setGeometry(0, 100, 300, 100);
    window = windows.makeWindow(std::move(content), OwnWindowStyle{"Tool", true, true});
    window->setFrame({{400, 300}, {300, 200 + kTitleBarHeight}});
    window->makeKeyAndOrderFront();
  }
  // A point of the content, in top-left global coordinates.
  platform::Point contentPoint(double x, double y) const { return {400 + x, 300 + kTitleBarHeight + y}; }
  void moveTo(platform::Point topLeft) {
    desktop.eventsSim().movePointerTopLeft(topLeft, 900);
    runtime.runUntilIdle();
  }

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  SimOwnWindowFactory windows{desktop};
  std::unique_ptr<OwnWindow> window;
  QPushButton* button = nullptr;
  WheelRecorder* wheel = nullptr;
};

TEST_F(SimOwnWindowTest, AClickOverTheWindowPressesTheButtonUnderThePointer) {
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  moveTo(contentPoint(60, 35));
  desktop.eventsSim().click(platform::sim::MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_EQ(clicks, 1);

  moveTo(contentPoint(200, 35));  // beside the button
  desktop.eventsSim().click(platform::sim::MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_EQ(clicks, 1);
}

TEST_F(SimOwnWindowTest, TheCloseButtonClosesTheWindowAfterTellingItsOwner) {
  bool toldWhileVisible = false;
  window->onWillClose = [&] { toldWhileVisible = window->isVisible(); };
  moveTo({400 + 14, 300 + 14});
  desktop.eventsSim().click(platform::sim::MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_TRUE(toldWhileVisible);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(desktop.ownApplicationSim().windows().empty());
}

TEST_F(SimOwnWindowTest, TrackpadScrollingReachesTheWidgetWithPixelDeltasAndPhases) {
  moveTo(contentPoint(150, 150));
  platform::sim::ScrollInput input;
  input.deltaY = -12;
  input.phase = platform::ScrollPhase::began;
  desktop.eventsSim().scroll(input);
  input.phase = platform::ScrollPhase::ended;
  desktop.eventsSim().scroll(input);
  input.precise = false;
  input.phase = platform::ScrollPhase::none;
  desktop.eventsSim().scroll(input);
  runtime.runUntilIdle();
  EXPECT_EQ(wheel->pixelDeltas, (std::vector<QPoint>{{0, -12}, {0, -12}, {0, 0}}));
  EXPECT_EQ(wheel->phases, (std::vector<Qt::ScrollPhase>{Qt::ScrollBegin, Qt::ScrollEnd, Qt::NoScrollPhase}));
}

TEST_F(SimOwnWindowTest, CentringUsesTheMainScreensVisibleFrameInWholePoints) {
  window->center();
  const auto frame = window->frame();
  // 1440 × 900 display, menu bar 25, Dock 64 at the bottom: visible y from 25 to 836.
  EXPECT_EQ(frame.origin.x, 570);
  EXPECT_EQ(frame.origin.y, std::round(25 + (811 - frame.size.height) / 2));
}

}  // namespace
}  // namespace lumora::app
