/*
 * Tests DesktopView by rendering the simulated desktop to images and reading their pixels, and by
 * sending synthetic Qt mouse and wheel events and then checking which simulated events the desktop
 * posts. Scene builds one display with three applications under a virtual runtime scoped to the
 * test. Painting tests compare pixels with window pictures rendered the same way. Input tests run
 * the runtime until idle before checking the events their monitors saw.
 */
#include "app/simview/desktop_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "app/qt/image_conversion.h"
#include "app/simview/input_mapping.h"
#include "app/simview/menu_bar_painter.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/window_picture.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

using platform::Pid;
using platform::Point;
using platform::Rect;
using platform::WindowNumber;
using platform::sim::DockEdge;
using platform::sim::SimDesktop;

// The primary display's height, used to flip the tests' top-left points into the desktop's
// bottom-left ones.
constexpr double kHeight = 500;

platform::sim::SimDesktopOptions smallDesktop() {
  platform::sim::SimDesktopOptions options;
  options.displays = {platform::sim::DisplaySpec{1, {{0, 0}, {800, kHeight}}, 1.0}};
  return options;
}

// The loose thresholds still accept antialiased edges of the red badge.
bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 100 && c.blue() < 100; }

bool sameColour(const QColor& a, const QColor& b) {
  // A tolerance of 2 per channel absorbs rounding from smooth scaling and blending.
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// The smallest rectangle holding every pixel that differs between two pictures of one size.
QRect changedArea(const QImage& a, const QImage& b) {
  QRect area;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      // The result starts as a null QRect and is united with each differing pixel, so identical
      // images give an invalid rect.
      if (a.pixel(x, y) != b.pixel(x, y)) area |= QRect(x, y, 1, 1);
    }
  }
  return area;
}

QRect toQRect(const Rect& r) {
  // The conversion truncates toward zero; the frames used here are whole numbers.
  return {static_cast<int>(r.minX()), static_cast<int>(r.minY()), static_cast<int>(r.size.width),
          static_cast<int>(r.size.height)};
}

QImage solid(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// A desktop of one 800 × 500 display: Mail (badged) with a window, Notes with a window in front
// of Mail's, Music hidden, and a view of it that leaves the pointer out.
struct Scene {
  // Music's window is opened before Music is hidden, so the window exists but is off screen.
  // Turning the pointer off keeps the arrow from covering pixels the tests read.
  Scene() {
    mail = launch("Mail");
    notes = launch("Notes");
    music = launch("Music");
    mailWindow = open(mail, "Inbox", {{60, 60}, {300, 200}});
    notesWindow = open(notes, "Shopping", {{300, 120}, {300, 220}});
    musicWindow = open(music, "Library", {{450, 40}, {200, 60}});
    desktop.hide(music);
    desktop.setDockBadge("com.example.Mail", "3");
    view.setShowsPointer(false);
  }

  Pid launch(const std::string& name) { return desktop.launch({.bundleID = "com.example." + name, .name = name}); }
  WindowNumber open(Pid pid, const std::string& title, Rect frame) {
    platform::sim::WindowSpec spec;
    spec.title = title;
    spec.frame = frame;
    return desktop.openWindow(pid, spec);
  }
  // What the window's own picture holds at a global point.
  QColor pictureColour(WindowNumber number, Point at) const {
    const auto window = *desktop.window(number);
    // The reference picture is rendered at the window's size and title. Pixel offsets are then
    // taken relative to the frame's top-left corner.
    const QImage picture =
        toQImage(platform::sim::renderWindow(number, window.spec.frame.size, window.spec.title, false));
    return picture.pixelColor(static_cast<int>(at.x - window.spec.frame.minX()),
                              static_cast<int>(at.y - window.spec.frame.minY()));
  }
  // The desktop is rendered at scale 1, so a global point is also a pixel of the image.
  QColor shown(Point at) { return view.renderImage().pixelColor(static_cast<int>(at.x), static_cast<int>(at.y)); }
  bool showsWindowAt(WindowNumber number, Point at) { return sameColour(shown(at), pictureColour(number, at)); }

  // Members are built in declaration order, so the runtime and its scope exist before the desktop
  // and view, and outlive them.
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime{runtime};
  SimDesktop desktop{smallDesktop()};
  DesktopView view{desktop};
  Pid mail = 0, notes = 0, music = 0;
  WindowNumber mailWindow = 0, notesWindow = 0, musicWindow = 0;
};

// --- Painting ---

TEST(DesktopViewPaintingTest, WindowsShowTheirPicturesAtTheirFramesTheFrontOneOnTop) {
  Scene s;
  const Rect frame = s.desktop.window(s.mailWindow)->spec.frame;
  // The three points sample Mail's window near its left edge, near its bottom, and near its top.
  for (const Point at : {Point{frame.minX() + 2, frame.midY()}, Point{frame.midX(), frame.maxY() - 3},
                         Point{frame.midX(), frame.minY() + 30}}) {
    EXPECT_TRUE(s.showsWindowAt(s.mailWindow, at)) << at.x << ", " << at.y;
  }
  const QColor leftEdge = s.pictureColour(s.mailWindow, {frame.minX(), frame.midY()});
  // The point 2 points left of the frame must not carry the window's colour.
  EXPECT_FALSE(sameColour(s.shown({frame.minX() - 2, frame.midY()}), leftEdge)) << "nothing of it left of its frame";
  // The point (330, 200) lies in both frames: Mail's spans 60–360 × 60–260 and Notes' spans
  // 300–600 × 120–340.
  const Point overlap{330, 200};
  EXPECT_TRUE(s.showsWindowAt(s.notesWindow, overlap));
  s.desktop.raiseWindow(s.mailWindow);
  EXPECT_TRUE(s.showsWindowAt(s.mailWindow, overlap));
}

TEST(DesktopViewPaintingTest, WindowsOffTheScreenAreNotDrawn) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> takeAway;
  };
  // Each case takes Mail's window off screen in a different way, and each gets a fresh Scene.
  const Case cases[] = {
      {"minimized", [](Scene& s) { s.desktop.setWindowMinimized(s.mailWindow, true); }},
      {"its application hidden", [](Scene& s) { s.desktop.hide(s.mail); }},
      {"on a Space not current", [](Scene& s) { s.desktop.setWindowSpaces(s.mailWindow, {s.desktop.addSpace(1)}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // The point (100, 150) lies in Mail's frame only, since Notes' window starts at x = 300.
    const Point inside{100, 150};
    ASSERT_TRUE(s.showsWindowAt(s.mailWindow, inside));
    c.takeAway(s);
    EXPECT_FALSE(s.showsWindowAt(s.mailWindow, inside));
  }
  Scene s;
  // The point (550, 80) lies inside Music's frame, which spans 450–650 × 40–100.
  EXPECT_FALSE(s.showsWindowAt(s.musicWindow, {550, 80})) << "Music starts hidden";
  s.desktop.unhide(s.music);
  EXPECT_TRUE(s.showsWindowAt(s.musicWindow, {550, 80}));
}

TEST(DesktopViewPaintingTest, BadgeIsRedAtItsIconsTopRightCorner) {
  Scene s;
  const Rect badged = *s.desktop.dockItemFrame("com.example.Mail");
  const Rect plain = *s.desktop.dockItemFrame("com.example.Notes");
  const QImage image = s.view.renderImage();
  const auto at = [&](double x, double y) { return image.pixelColor(static_cast<int>(x), static_cast<int>(y)); };
  // Points 3 in from the corners: only the badged icon's top-right corner may be red.
  EXPECT_TRUE(isRed(at(badged.maxX() - 3, badged.minY() + 3)));
  EXPECT_FALSE(isRed(at(badged.minX() + 3, badged.maxY() - 3)));
  EXPECT_FALSE(isRed(at(plain.maxX() - 3, plain.minY() + 3)));
}

TEST(DesktopViewPaintingTest, DockIsDrawnOnItsEdgeWithRunningMarksTowardTheScreenEdge) {
  struct Case {
    DockEdge edge;
    const char* name;
    Point markOffset;  // from the icon's centre
  };
  // The running mark is expected 28 points from the icon's centre, toward the screen edge that
  // holds the Dock.
  const Case cases[] = {{DockEdge::bottom, "bottom", {0, 28}}, {DockEdge::left, "left", {-28, 0}},
                        {DockEdge::right, "right", {28, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.desktop.install({.bundleID = "com.example.Maps", .name = "Maps"});
    // Maps is installed and kept in the Dock but never launched, so it must have no mark.
    s.desktop.setDockPersistentItems({{platform::sim::DockItemSpec::Kind::application, "com.example.Maps", {}, {}}});
    s.desktop.setDock({c.edge, 64});
    const QImage withDock = s.view.renderImage();
    const Rect strip = s.desktop.dockView()->frame;

    const auto marked = [&](const std::string& bundleID) {
      const Rect icon = *s.desktop.dockItemFrame(bundleID);
      // A pixel darker than gray 90 counts as the mark.
      return qGray(withDock.pixel(static_cast<int>(icon.midX() + c.markOffset.x),
                                  static_cast<int>(icon.midY() + c.markOffset.y))) < 90;
    };
    EXPECT_TRUE(marked("com.example.Notes")) << "running";
    EXPECT_FALSE(marked("com.example.Maps")) << "kept in the Dock, not running";

    // Terminating the Dock's process must change pixels exactly over the strip's frame and nowhere
    // else.
    s.desktop.terminate(*s.desktop.dockPid());
    EXPECT_EQ(changedArea(withDock, s.view.renderImage()), toQRect(strip));
  }
}

TEST(DesktopViewPaintingTest, StageManagerStripShowsItsButtonsOnlyWhileOn) {
  Scene s;
  // The first group holds Mail's window; the second holds Notes' window and Mail's again.
  s.desktop.setStageManagerGroups({{{s.mailWindow}}, {{s.notesWindow, s.mailWindow}}});
  const QImage off = s.view.renderImage();
  s.desktop.setStageManagerEnabled(true);
  const QImage on = s.view.renderImage();
  const QRect first = toQRect(SimDesktop::stageButtonFrame(0));
  const QRect second = toQRect(SimDesktop::stageButtonFrame(1));
  // Turning Stage Manager on may change pixels only inside the two button frames, and each frame
  // must change.
  EXPECT_TRUE(first.united(second).contains(changedArea(off, on)));
  EXPECT_TRUE(changedArea(off.copy(first), on.copy(first)).isValid());
  EXPECT_TRUE(changedArea(off.copy(second), on.copy(second)).isValid());
}

TEST(DesktopViewPaintingTest, OwnWindowsAndTheStatusItemAreDrawnOverTheDesktop) {
  Scene s;
  const QColor panel(10, 200, 120);
  const QColor symbol(200, 30, 160);
  // The frame spans 340–460 × 300–470.
  const Rect panelFrame{{340, 300}, {120, 170}};  // over Notes' window and the Dock
  s.view.setOwnWindowsProvider([&] { return std::vector<OwnWindowPicture>{{panelFrame, solid({120, 170}, panel)}}; });
  const Rect itemFrame{{600, 2}, {24, 21}};
  bool highlighted = false;
  s.view.setStatusItemProvider([&] { return StatusItemPicture{itemFrame, solid({12, 12}, symbol), highlighted}; });

  // The point (400, 320) lies over Notes' window and (400, 460) over the Dock; the panel must
  // cover both.
  EXPECT_EQ(s.shown({400, 320}), panel);
  EXPECT_EQ(s.shown({400, 460}), panel);
  EXPECT_EQ(s.shown({itemFrame.midX(), itemFrame.midY()}), symbol);
  const Point besideSymbol{itemFrame.minX() + 2, itemFrame.midY()};
  // The gray level beside the symbol is recorded first; highlighting must darken it by more than
  // 10.
  const int plain = qGray(s.shown(besideSymbol).rgb());
  highlighted = true;
  EXPECT_LT(qGray(s.shown(besideSymbol).rgb()), plain - 10) << "a highlighted item sits on a selection";
}

// A fading panel lets the desktop show through in proportion; its shadow darkens what lies under
// its lower edge, and a window without a shadow leaves it alone.
TEST(DesktopViewPaintingTest, OwnWindowsAreDrawnAtTheirAlphaOverTheirShadow) {
  Scene s;
  const Rect frame{{500, 260}, {120, 80}};
  const Point middle{560, 300};
  // This point is 4 below the frame's bottom at 340, inside the reach of the shadow's downward
  // offset.
  const Point belowEdge{560, 344};
  const QColor panel(250, 250, 250);
  const QColor desktopMiddle = s.shown(middle);
  const QColor desktopBelow = s.shown(belowEdge);
  OwnWindowPicture picture{frame, solid({120, 80}, panel), 0.5, false};
  s.view.setOwnWindowsProvider([&] { return std::vector<OwnWindowPicture>{picture}; });

  const QColor halfway = s.shown(middle);
  // At alpha 0.5 each channel lands halfway: a panel red of 250 over a desktop red of r gives
  // about (250 + r) / 2, within 3.
  EXPECT_NEAR(halfway.red(), (panel.red() + desktopMiddle.red()) / 2, 3);
  EXPECT_NEAR(halfway.blue(), (panel.blue() + desktopMiddle.blue()) / 2, 3);
  // Without a shadow, the pixel just below the frame stays as the desktop had it.
  EXPECT_TRUE(sameColour(s.shown(belowEdge), desktopBelow));

  // The provider captures `picture` by reference, so these changes apply to the next render.
  picture.alpha = 1.0;
  picture.hasShadow = true;
  EXPECT_TRUE(sameColour(s.shown(middle), panel));
  EXPECT_LT(s.shown(belowEdge).lightness(), desktopBelow.lightness() - 5);
}

TEST(DesktopViewPaintingTest, PointerIsDrawnWhereTheDesktopHasIt) {
  Scene s;
  s.view.setShowsPointer(true);
  // This puts the arrow's tip at (200, 150); (201, 156) falls inside the arrow's black body.
  s.desktop.eventsSim().movePointerTopLeft({200, 150}, kHeight);
  const Point nearTip{201, 156};
  EXPECT_EQ(qGray(s.shown(nearTip).rgb()), 0);
  s.view.setShowsPointer(false);
  EXPECT_GT(qGray(s.shown(nearTip).rgb()), 40);
}

TEST(DesktopViewPaintingTest, MenuBarClockShowsTheRuntimesWallClockInUniversalTime) {
  // The runtime's start time is shown in UTC; 15 hours later the clock rolls over to the next day.
  EXPECT_EQ(menuBarClockText(runtime::VirtualRuntime::defaultStart()), "Sat 1 Mar 09:15");
  EXPECT_EQ(menuBarClockText(runtime::VirtualRuntime::defaultStart() + std::chrono::hours(15)), "Sun 2 Mar 00:15");
}

TEST(DesktopViewPaintingTest, ScreenshotsAreWrittenAsPngsInFoldersMadeForThem) {
  Scene s;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Neither "shots" nor "today" exists yet, so saveScreenshot must create both.
  const QString path = folder.filePath("shots/today/desktop.png");
  QString error;
  ASSERT_TRUE(s.view.saveScreenshot(path, &error)) << error.toStdString();
  // The PNG is 800 × 500 at one pixel per point, and scale 0.5 halves both sides.
  EXPECT_EQ(QImage(path, "PNG").size(), QSize(800, 500));
  EXPECT_EQ(s.view.renderImage(0.5).size(), QSize(400, 250));

  // The path now names a file, so creating a folder under it fails, and the error must include
  // that path.
  EXPECT_FALSE(s.view.saveScreenshot(path + "/again.png", &error)) << "a file stands where the folder would";
  EXPECT_THAT(error.toStdString(), ::testing::HasSubstr(path.toStdString()));
}

// --- Input ---

class DesktopViewInputTest : public ::testing::Test, public Scene {
 protected:
  // The widget is the desktop's size, so input tests start at scale 1.
  DesktopViewInputTest() { view.resize(800, 500); }

  void send(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The pressed button counts as held only on the press, as Qt reports it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent event(type, at, view.mapToGlobal(at), button, held, modifiers);
    QCoreApplication::sendEvent(&view, &event);
  }
  void watch(std::uint64_t mask) {
    desktop.eventsSim().addGlobalMonitor(mask, [this](const platform::Event& e) { seen.push_back(e); });
  }

  std::vector<platform::Event> seen;
};

TEST_F(DesktopViewInputTest, PointerFollowsTheMouseToTheGlobalPointUnderIt) {
  struct Case {
    QSize widget;
    QPointF inWidget;
    Point bottomLeft;
  };
  // A 400 × 600 widget gives ratios of 0.5 and 1.2, so the scale is 0.5 and points double: (100,
  // 100) becomes (200, 200) top-left, which is y = 500 − 200 bottom-left.
  const Case cases[] = {
      {{800, 500}, {120, 40}, {120, kHeight - 40}},
      {{400, 250}, {120, 40}, {240, kHeight - 80}},  // half the size: every point twice as far
      {{400, 600}, {100, 100}, {200, kHeight - 200}},  // the narrower side decides the scale
  };
  for (const auto& c : cases) {
    view.resize(c.widget);
    send(QEvent::MouseMove, c.inWidget);
    EXPECT_EQ(desktop.events().mouseLocation(), c.bottomLeft) << c.widget.width() << "×" << c.widget.height();
  }
}

TEST_F(DesktopViewInputTest, PressesCarryTheirButtonAndModifiersToThePointUnderThem) {
  view.resize(400, 250);
  // Only right-button events are monitored, so the middle press must add nothing and exactly two
  // events are expected.
  watch(platform::eventMask(platform::EventType::rightMouseDown) | platform::eventMask(platform::EventType::rightMouseUp));
  send(QEvent::MouseButtonPress, {50, 60}, Qt::RightButton, Qt::AltModifier | Qt::MetaModifier);
  send(QEvent::MouseButtonRelease, {50, 60}, Qt::RightButton, Qt::AltModifier | Qt::MetaModifier);
  send(QEvent::MouseButtonPress, {50, 60}, Qt::MiddleButton);
  runtime.runUntilIdle();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, platform::EventType::rightMouseDown);
  EXPECT_EQ(seen[0].modifierFlags, platform::modifier::kOption | platform::modifier::kCommand);
  // In the half-size view, (50, 60) maps to (100, 120) top-left, which is y = 500 − 120
  // bottom-left.
  EXPECT_EQ(seen[0].locationInWindow, (Point{100, kHeight - 120}));
  EXPECT_EQ(seen[1].type, platform::EventType::rightMouseUp);
}

TEST_F(DesktopViewInputTest, AClickOnADockIconInAScaledViewActivatesItsApplication) {
  view.resize(400, 250);
  const Rect icon = *desktop.dockItemFrame("com.example.Notes");
  // The icon's centre is halved because the view is half the desktop's size.
  const QPointF at(icon.midX() / 2, icon.midY() / 2);
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
  runtime.runUntilIdle();
  EXPECT_EQ(desktop.frontmostPid(), notes);
}

TEST_F(DesktopViewInputTest, WheelEventsBecomeScrollsPreciseFromATrackpad) {
  struct Case {
    const char* name;
    QPoint pixels;
    QPoint angle;
    Qt::ScrollPhase phase;
    bool precise;
    double deltaY;
    platform::ScrollPhase expectedPhase;
    platform::ScrollPhase expectedMomentum;
  };
  using P = platform::ScrollPhase;
  // Trackpad cases carry pixel deltas and count as precise. The wheel notch carries only an angle
  // of −120 and is imprecise, so it becomes −kPointsPerWheelNotch.
  const Case cases[] = {
      {"trackpad begins", {0, 0}, {0, 0}, Qt::ScrollBegin, true, 0, P::began, P::none},
      {"trackpad moves the content down", {0, 12}, {0, 96}, Qt::ScrollUpdate, true, 12, P::changed, P::none},
      {"trackpad ends", {0, -3}, {0, -24}, Qt::ScrollEnd, true, -3, P::ended, P::none},
      {"momentum after the fingers lift", {0, 5}, {0, 40}, Qt::ScrollMomentum, true, 5, P::none, P::changed},
      {"a wheel notch", {0, 0}, {0, -120}, Qt::NoScrollPhase, false, -kPointsPerWheelNotch, P::none, P::none},
  };
  watch(platform::eventMask(platform::EventType::scrollWheel));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // In the 800 × 500 view, the point (30, 40) is expected at (30, 460) bottom-left.
    QWheelEvent event({30, 40}, view.mapToGlobal(QPointF(30, 40)), c.pixels, c.angle, Qt::NoButton, Qt::NoModifier,
                      c.phase, false);
    QCoreApplication::sendEvent(&view, &event);
    runtime.runUntilIdle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hasPreciseScrollingDeltas, c.precise);
    EXPECT_EQ(seen[0].scrollingDeltaY, c.deltaY);
    EXPECT_EQ(seen[0].phase, c.expectedPhase);
    EXPECT_EQ(seen[0].momentumPhase, c.expectedMomentum);
    EXPECT_EQ(seen[0].locationInWindow, (Point{30, kHeight - 40}));
  }
}

}  // namespace
}  // namespace lumora::app
