// The application's own windows as real top-level windows on an X server of the test's own.
#include "app/x11/x11_own_window.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/x11/testing/x_session.h"

namespace lumora::app {
namespace {

namespace testing = platform::x11::testing;
using namespace std::chrono_literals;

// A rounded panel in one colour inside clear margins, as the preview panel paints itself.
class RoundedPanel : public QWidget {
 public:
  explicit RoundedPanel(QColor colour) : colour_(colour) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    painter.drawRoundedRect(QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin), 16, 16);
  }

 public:
  static constexpr int kMargin = 10;

 private:
  QColor colour_;
};

// One X server (no window manager, no compositing manager) and one application object for the
// whole suite: Qt's application connects to one display for its life.
class X11OwnWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::XSessionOptions options;
    options.windowManager = false;
    session_ = testing::XSession::start(options).release();
    // A grey root, so that a panel's clear parts showing black stand out.
    xcb_connection_t* c = session_->connection().get();
    const std::uint32_t grey = 0x808080;
    xcb_change_window_attributes(c, session_->connection().root(), XCB_CW_BACK_PIXEL, &grey);
    xcb_clear_area(c, 0, session_->connection().root(), 0, 0, 0, 0);
    session_->connection().sync();
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt speaks to the session's own bus, as the application does on a desktop.
    for (const auto& [name, value] : session_->environment()) {
      qputenv(name.c_str(), QByteArray::fromStdString(value));
    }
    static int argc = 1;
    static char name[] = "x11_own_window_test";
    static char* argv[] = {name, nullptr};
    application_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete application_;
    delete session_;
  }

  std::unique_ptr<OwnWindow> panel(QColor colour, WindowLevel level, platform::Rect frame) {
    auto window = factory_.makeWindow(std::make_unique<RoundedPanel>(colour), {.title = {}, .titled = false, .closable = false});
    window->setLevel(level);
    window->setFrame(frame);
    return window;
  }

  // Runs Qt's loop until `condition` holds; false when the deadline passed first.
  static bool settle(const std::function<bool()>& condition) {
    return session_->waitFor(
        [&] {
          QApplication::processEvents();
          session_->connection().sync();
          return condition();
        },
        10s);
  }

  // Lets the toolkit send what it was asked to and the server handle it.
  static void drain() {
    for (int turn = 0; turn < 3; ++turn) {
      QApplication::processEvents();
      session_->connection().sync();
    }
  }

  static xcb_window_t xWindow(const OwnWindow& window) {
    return static_cast<xcb_window_t>(window.content()->windowHandle()->winId());
  }
  // Whether the window is viewable on the server (one never shown has no X window yet).
  static bool viewable(const OwnWindow& window) {
    return window.content()->windowHandle() != nullptr && session_->connection().isViewable(xWindow(window));
  }

  // The root's children from the bottom of the stack to the top.
  static std::vector<xcb_window_t> stackingOrder() {
    xcb_connection_t* c = session_->connection().get();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, session_->connection().root()), nullptr);
    std::vector<xcb_window_t> order;
    if (tree == nullptr) return order;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    order.assign(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return order;
  }

  static std::uint32_t pixel(const platform::ImageData& screen, int x, int y) {
    const std::uint8_t* p = &screen.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                                          static_cast<std::size_t>(x)) * 4];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }

  static testing::XSession* session_;
  static QApplication* application_;
  X11OwnWindowFactory factory_;
};

testing::XSession* X11OwnWindowTest::session_ = nullptr;
QApplication* X11OwnWindowTest::application_ = nullptr;

TEST_F(X11OwnWindowTest, APanelOfAHigherLevelStaysAboveOneOrderedFrontAfterIt) {
  auto popUp = panel(Qt::red, WindowLevel::popUpMenu, {{100, 100}, {200, 120}});
  auto floating = panel(Qt::blue, WindowLevel::floating, {{50, 50}, {400, 300}});
  popUp->orderFrontRegardless();
  ASSERT_TRUE(settle([&] { return viewable(*popUp); }));

  floating->orderFrontRegardless();
  ASSERT_TRUE(settle([&] { return viewable(*floating); }));

  const std::vector<xcb_window_t> order = stackingOrder();
  const auto place = [&](xcb_window_t w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  EXPECT_GT(place(xWindow(*popUp)), place(xWindow(*floating)))
      << "the pop-up level panel went below the floating one ordered front after it";
  const platform::ImageData screen = session_->connection().captureRoot();
  EXPECT_EQ(pixel(screen, 200, 160), 0xff0000U) << "the floating panel covers the pop-up one";
}

// The preview panel is ordered in at alpha 0, then placed, then faded in: X would show it at its old
// place meanwhile, so it is mapped only once it can be seen, where it was placed.
TEST_F(X11OwnWindowTest, APanelOrderedInWhileTransparentMapsOnceItCanBeSeenInItsPlace) {
  auto window = panel(Qt::red, WindowLevel::popUpMenu, {{20, 20}, {200, 120}});
  window->setAlphaValue(0);
  window->orderFrontRegardless();
  window->setFrame({{500, 300}, {200, 120}});
  drain();
  EXPECT_TRUE(window->isVisible()) << "ordered in, as the application sees it";
  EXPECT_FALSE(viewable(*window)) << "mapped while fully transparent";

  window->setAlphaValue(0.1);
  ASSERT_TRUE(settle([&] { return viewable(*window); }));
  const auto frame = session_->connection().frame(xWindow(*window));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->origin, (platform::Point{500, 300}));

  window->orderOut();
  ASSERT_TRUE(settle([&] { return !viewable(*window); }));
  EXPECT_FALSE(window->isVisible());
}

TEST_F(X11OwnWindowTest, WithoutACompositingManagerAPanelIsCutToWhatItPaints) {
  auto window = panel(QColor(0, 160, 80), WindowLevel::popUpMenu, {{300, 200}, {240, 160}});
  window->orderFrontRegardless();
  ASSERT_TRUE(settle([&] {
    const platform::ImageData now = session_->connection().captureRoot();
    return pixel(now, 420, 280) == 0x00a050U;
  })) << "the panel's inside never showed its colour";

  const platform::ImageData after = session_->connection().captureRoot();
  struct Spot {
    const char* where;
    int x, y;
  };
  // Outside the rounded shape: the clear margin and the corner beyond the rounding.
  for (const Spot spot : {Spot{"margin", 303, 280}, Spot{"corner", 312, 212}, Spot{"bottom margin", 420, 357}}) {
    EXPECT_EQ(pixel(after, spot.x, spot.y), 0x808080U)
        << spot.where << ": what lay below the panel should show there, not black";
  }
}

}  // namespace
}  // namespace lumora::app
