/*
 * Drives SimOwnWindowFactory through simulated desktop input: pointer moves, clicks and scrolls
 * from the simulated desktop's events, run until idle on a virtual runtime, then checks what the
 * widgets received. The fixture builds a 300 × 200 content with a button in its top part and a
 * wheel recorder in its lower half, puts it in a titled window at (400, 300), and makes that
 * window key. The members are declared so that the window is destroyed before the factory, and the
 * factory before the desktop and the scopes.
 */
#include "app/qt/sim_own_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

// Records the wheel events that reach it.
class WheelRecorder final : public QWidget {
 public:
  // One entry per wheel event, in arrival order.
  std::vector<QPoint> pixelDeltas;
  std::vector<Qt::ScrollPhase> phases;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    pixelDeltas.push_back(event->pixelDelta());
    phases.push_back(event->phase());
  }
};

// Logs the pointer entering and leaving it, with where it entered.
class HoverRecorder final : public QWidget {
 public:
  // Writes into a log owned by the test, which must outlive the widget.
  HoverRecorder(QString name, std::vector<std::string>& log, QWidget* parent)
      : QWidget(parent), name_(std::move(name)), log_(log) {}

 protected:
  void enterEvent(QEnterEvent* event) override {
    const QPointF at = event->position();
    // The position is the widget-local point hoverOver mapped for it.
    log_.push_back(QStringLiteral("%1 enter (%2, %3)").arg(name_).arg(at.x()).arg(at.y()).toStdString());
  }
  void leaveEvent(QEvent*) override { log_.push_back((name_ + " leave").toStdString()); }

 private:
  QString name_;
  std::vector<std::string>& log_;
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
    // Covers the whole lower half of the content, y 100 to 200.
    window = windows.makeWindow(std::move(content), OwnWindowStyle{"Tool", true, true});
    // The frame adds the title bar, so the content stays 200 tall.
    window->setFrame({{400, 300}, {300, 200 + kTitleBarHeight}});
    window->makeKeyAndOrderFront();
  }
  // A point of the content, in top-left global coordinates.
  platform::Point contentPoint(double x, double y) const { return {400 + x, 300 + kTitleBarHeight + y}; }
  void moveTo(platform::Point topLeft) {
    desktop.eventsSim().movePointerTopLeft(topLeft, 900);
    // Routed input is delivered through the runtime, so each step runs it to idle before checking.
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
  // Content point (60, 35) lies inside the button, which spans x 20 to 140 and y 20 to 50.
  moveTo(contentPoint(60, 35));
  desktop.eventsSim().click(platform::sim::MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_EQ(clicks, 1);

  moveTo(contentPoint(200, 35));  // beside the button
  desktop.eventsSim().click(platform::sim::MouseButton::left);
  runtime.runUntilIdle();
  // The press went to the content, so the count stays at one.
  EXPECT_EQ(clicks, 1);
}

// Keys go to the field the pointer last clicked into, in the key window only.
TEST_F(SimOwnWindowTest, TypedKeysReachTheFocusedFieldOfTheKeyWindow) {
  auto* field = new QLineEdit(window->content());
  // Spans x 160 to 280, so content point (200, 35) falls inside it.
  field->setGeometry(160, 20, 120, 30);
  field->show();  // a child added to a window already made starts hidden
  const auto type = [this](Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    return windows.deliverKey(press);
  };
  moveTo(contentPoint(200, 35));
  desktop.eventsSim().click(platform::sim::MouseButton::left);
  // The click gives the field the focus, since a line edit takes focus on click.
  runtime.runUntilIdle();
  EXPECT_TRUE(type(Qt::Key_4, "4"));
  EXPECT_TRUE(type(Qt::Key_2, "2"));
  EXPECT_EQ(field->text(), "42");
  // Tab moves the focus on within the window.
  auto* next = new QLineEdit(window->content());
  next->setGeometry(160, 60, 120, 30);
  next->show();
  // The focused field handles Tab by passing the focus on to `next`, the later child.
  EXPECT_TRUE(type(Qt::Key_Tab, "\t"));
  EXPECT_TRUE(type(Qt::Key_5, "5"));
  EXPECT_EQ(next->text(), "5");

  window->orderOut();
  // Ordered out, the window is no longer key, so the key goes nowhere and the field keeps its
  // text.
  EXPECT_FALSE(type(Qt::Key_7, "7"));
  EXPECT_EQ(field->text(), "42");
}

TEST_F(SimOwnWindowTest, TheCloseButtonClosesTheWindowAfterTellingItsOwner) {
  bool toldWhileVisible = false;
  window->onWillClose = [&] { toldWhileVisible = window->isVisible(); };
  // Window point (14, 14) is in the title bar and inside the close button, which spans 8 to 20 on
  // both axes.
  moveTo({400 + 14, 300 + 14});
  desktop.eventsSim().click(platform::sim::MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_TRUE(toldWhileVisible);
  EXPECT_FALSE(window->isVisible());
  // An ordered-out window drops out of the application's window list.
  EXPECT_TRUE(desktop.ownApplicationSim().windows().empty());
}

TEST_F(SimOwnWindowTest, TrackpadScrollingReachesTheWidgetWithPixelDeltasAndPhases) {
  moveTo(contentPoint(150, 150));
  platform::sim::ScrollInput input;
  // The first two scrolls are precise and carry −12 through unchanged as a pixel delta.
  input.deltaY = -12;
  input.phase = platform::ScrollPhase::began;
  desktop.eventsSim().scroll(input);
  input.phase = platform::ScrollPhase::ended;
  desktop.eventsSim().scroll(input);
  input.precise = false;
  input.phase = platform::ScrollPhase::none;
  // A wheel scroll has no pixel delta and no phase.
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
  // 811 is the visible height, 836 − 25.
  EXPECT_EQ(frame.origin.y, std::round(25 + (811 - frame.size.height) / 2));
}

// As the toolkit does on a real screen: moving between widgets leaves the ones the pointer left
// (innermost first) and enters the new ones (outermost first); a widget holding both hears
// nothing; leaving the window, or the window going from screen, leaves them all.
TEST(SimOwnWindowHoverTest, ThePointerEntersAndLeavesTheWidgetsItCrosses) {
  // A fixture of its own, with an untitled panel whose content and children log enter and leave.
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  SimOwnWindowFactory windows{desktop};
  std::vector<std::string> log;
  auto content = std::make_unique<HoverRecorder>("content", log, nullptr);
  content->setFixedSize(300, 200);
  auto* left = new HoverRecorder("left", log, content.get());
  left->setGeometry(0, 0, 100, 200);
  auto* right = new HoverRecorder("right", log, content.get());
  right->setGeometry(150, 0, 150, 200);
  auto* inner = new HoverRecorder("inner", log, right);
  inner->setGeometry(50, 50, 50, 50);
  // Untitled, so panel points and content points coincide.
  auto panel = windows.makeWindow(std::move(content), OwnWindowStyle{"", false, false});
  panel->setFrame({{400, 300}, {300, 200}});
  panel->orderFrontRegardless();
  // Moves the pointer to a point of the panel and returns the log gathered, clearing it.
  const auto step = [&](platform::Point inPanel) {
    desktop.eventsSim().movePointerTopLeft({400 + inPanel.x, 300 + inPanel.y}, 900);
    runtime.runUntilIdle();
    return std::exchange(log, {});
  };

  using ::testing::ElementsAre;
  using ::testing::IsEmpty;
  // Entering from outside tells the content, then left, both at (10, 20) since left sits at the
  // content's origin.
  EXPECT_THAT(step({10, 20}), ElementsAre("content enter (10, 20)", "left enter (10, 20)"));
  EXPECT_THAT(step({20, 20}), IsEmpty());
  // Right sits at x 150, so (210, 60) is (60, 60) in it; inner sits at (50, 50) within right, so
  // the same point is (10, 10) there.
  EXPECT_THAT(step({210, 60}), ElementsAre("left leave", "right enter (60, 60)", "inner enter (10, 10)"));
  // At (160, 60) the pointer is in right but left of inner, which starts at x 50 of right.
  EXPECT_THAT(step({160, 60}), ElementsAre("inner leave"));
  // x 120 lies in the gap between left (0 to 100) and right (150 to 300), so the content itself is
  // under the pointer.
  EXPECT_THAT(step({120, 60}), ElementsAre("right leave"));
  // Off the panel, only the content is left to leave.
  EXPECT_THAT(step({-50, 60}), ElementsAre("content leave"));
  EXPECT_THAT(step({210, 60}), ElementsAre("content enter (210, 60)", "right enter (60, 60)", "inner enter (10, 10)"));
  panel->orderOut();
  // Ordering the panel out leaves every widget the pointer was over, innermost first.
  EXPECT_THAT(std::exchange(log, {}), ElementsAre("inner leave", "right leave", "content leave"));
}

TEST_F(SimOwnWindowTest, APanelIsNeverKeyAndIsDrawnAtItsAlphaWithItsShadow) {
  auto panel = windows.makeWindow(std::make_unique<QWidget>(), OwnWindowStyle{"", false, false});
  panel->setFrame({{100, 100}, {50, 40}});
  panel->setLevel(WindowLevel::popUpMenu);
  // Untitled, so it comes to the front without taking the key.
  panel->makeKeyAndOrderFront();
  EXPECT_FALSE(panel->isKey());
  EXPECT_TRUE(window->isKey()) << "the titled window keeps the keyboard";
  EXPECT_EQ(windows.frontWindow(), panel.get()) << "pop-up panels float over ordinary windows";
  window->makeKeyAndOrderFront();
  // The pop-up level keeps the panel in front even after the titled window is ordered front again.
  EXPECT_EQ(windows.frontWindow(), panel.get());

  EXPECT_EQ(panel->alphaValue(), 1.0);
  EXPECT_TRUE(panel->hasShadow());
  panel->setAlphaValue(0.25);
  panel->setHasShadow(false);
  EXPECT_EQ(panel->alphaValue(), 0.25);
  EXPECT_FALSE(panel->hasShadow());
  const auto pictures = windows.pictures();
  ASSERT_EQ(pictures.size(), 2u);
  // The panel is first because pictures come front first.
  EXPECT_EQ(pictures[0].alpha, 0.25);
  EXPECT_FALSE(pictures[0].hasShadow);
  EXPECT_EQ(pictures[1].alpha, 1.0);
}

}  // namespace
}  // namespace lumora::app
