// The panel on the screens a person has: beside the hovered button on whichever monitor holds it, and
// sharp on a HiDPI screen, where X's coordinates are device pixels and Qt's are scaled.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/x11/testing/test_client.h"
#include "tests/e2e/lumora_on_x.h"

namespace lumora::tests {
namespace {

namespace xt = platform::x11::testing;
using platform::Rect;

constexpr std::uint32_t kRed = 0xc02828;
constexpr std::uint32_t kBlue = 0x2858c8;

bool encloses(const Rect& outer, const Rect& inner) {
  return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
         inner.maxY() <= outer.maxY();
}

// A window moved onto `monitor`, once the window manager has it there.
xcb_window_t windowOn(LumoraOnX& desktop, xt::TestClient& client, const Rect& monitor, std::uint32_t colour) {
  const xcb_window_t window = client.newWindow(400, 300, colour, "normal", "Window");
  const int x = static_cast<int>(monitor.minX()) + 100;
  const int y = static_cast<int>(monitor.minY()) + 100;
  client.command("geometry " + xt::hexId(window) + " " + std::to_string(x) + " " + std::to_string(y) + " 400 300");
  EXPECT_TRUE(desktop.waitFor([&] {
    const auto frame = desktop.x().frame(window);
    return frame && monitor.contains(frame->origin);
  })) << "the window did not reach the monitor";
  return window;
}

// With Qt's scale factor 1 and 2: the panel's place goes from the backend's points through Qt's
// coordinates to X's pixels on either monitor.
class TwoMonitors : public ::testing::TestWithParam<const char*> {};

TEST_P(TwoMonitors, ThePanelOpensOnTheMonitorOfTheHoveredButtonAndStaysInsideIt) {
  xt::XSessionOptions options;
  options.width = 2560;
  options.height = 800;
  const Rect left{{0, 0}, {1280, 800}};
  const Rect right{{1280, 0}, {1280, 800}};
  options.monitors = {left, right};
  options.dock = xt::Dock::tint2;
  LumoraOnX desktop(options, {{"QT_SCALE_FACTOR", GetParam()}});
  xt::TestClient client(desktop.session());

  // tint2 shows each window on its own monitor's panel; the button of the window on the right
  // monitor is near that monitor's left edge, so a panel centred on it has to be kept inside.
  for (const auto& [monitor, colour] : {std::pair{right, kBlue}, std::pair{left, kRed}}) {
    const xcb_window_t window = windowOn(desktop, client, monitor, colour);
    // tint2 moves the button to the monitor's own panel a moment after the window got there.
    std::optional<Rect> button;
    ASSERT_TRUE(desktop.waitFor([&] { return (button = desktop.dockButton(window)) && encloses(monitor, *button); }))
        << "the window's button is not on its monitor's panel";
    const xcb_window_t panel = desktop.hoverUntilPanel(middle(*button));
    ASSERT_NE(panel, 0u);
    // The panel maps where it last stood and is placed right after.
    std::optional<Rect> frame;
    EXPECT_TRUE(desktop.waitFor([&] { return (frame = desktop.x().frame(panel)) && encloses(monitor, *frame); }))
        << "panel at " << frame->minX() << "," << frame->minY() << " " << frame->size.width << "x" << frame->size.height;
    ASSERT_TRUE(frame);
    EXPECT_LE(frame->maxY(), button->minY());
    EXPECT_GE(frame->maxY(), button->minY() - 30);
    desktop.x().movePointer(static_cast<int>(monitor.midX()), 40);
    EXPECT_TRUE(desktop.waitFor([&] { return desktop.panel() == 0; }));
    // One window at a time: the application's one button is the one hovered.
    client.command("destroy " + xt::hexId(window));
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, TwoMonitors, ::testing::Values("1", "2"), [](const auto& param) {
  return std::string("QtScale") + param.param;
});

// With Qt scaling by 2, a card is drawn at device resolution: a window whose decorated frame is
// exactly the thumbnail's width (200 points, 400 device pixels) shows in its card pixel for pixel, so
// a picture of one-pixel stripes reaches the screen unchanged, while a thumbnail made at the card's
// size in points and scaled up shows stripes two pixels wide.
TEST(Screens, OnAHiDpiScreenThePanelStandsBesideTheButtonWithSharpThumbnails) {
  constexpr double kScale = 2;
  constexpr int kThumbnailPixels = 400;
  xt::XSessionOptions options;
  options.dock = xt::Dock::tint2;
  LumoraOnX desktop(options, {{"QT_SCALE_FACTOR", "2"}});
  xt::TestClient client(desktop.session());
  const xcb_window_t striped = client.newWindow(300, 200, kRed, "normal", "Striped window");
  const xcb_window_t plain = client.newWindow(300, 200, kBlue, "normal", "Plain window");
  ASSERT_TRUE(desktop.waitFor([&] { return desktop.x().items(striped, "_NET_FRAME_EXTENTS").size() == 4; }));
  const auto extents = desktop.x().items(striped, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
  const int width = kThumbnailPixels - static_cast<int>(extents[0] + extents[1]);
  for (const xcb_window_t window : {striped, plain}) {
    client.command("resize " + xt::hexId(window) + " " + std::to_string(width) + " 200");
    ASSERT_TRUE(desktop.waitFor([&] { return desktop.decoratedFrame(window)->size.width == kThumbnailPixels; }));
  }
  client.command("stripes " + xt::hexId(striped) + " ffffff 000000");

  const auto button = desktop.dockButton(plain);
  ASSERT_TRUE(button);
  const xcb_window_t panel = desktop.hoverUntilPanel(middle(*button));
  ASSERT_NE(panel, 0u);
  const auto frame = desktop.x().frame(panel);
  ASSERT_TRUE(frame);
  EXPECT_LE(frame->maxY(), button->minY());
  EXPECT_GE(frame->maxY(), button->minY() - 30 * kScale);
  EXPECT_LE(frame->minX(), button->midX());
  EXPECT_GE(frame->maxX(), button->midX());
  const std::vector<Rect> frames{*desktop.decoratedFrame(striped), *desktop.decoratedFrame(plain)};
  EXPECT_EQ(frame->size, panelSizeFor(frames, kScale)) << "the panel is not the layout in device pixels";

  const auto cards = desktop.cardsShowing({{plain, kBlue}}, kScale);
  ASSERT_FALSE(cards.empty()) << "no card shows the plain window";
  // The striped window's card is the other one; along a row of its middle, neighbouring pixels differ.
  Rect stripedArea;
  for (const Rect& area : thumbnailAreas(*frame, frames, kScale)) {
    if (area != cards.at(plain)) stripedArea = area;
  }
  const int row = static_cast<int>(stripedArea.midY());
  const int from = static_cast<int>(stripedArea.minX() + stripedArea.size.width / 4);
  const int to = static_cast<int>(stripedArea.maxX() - stripedArea.size.width / 4);
  int alternations = 0;
  EXPECT_TRUE(desktop.waitFor([&] {
    const auto screen = desktop.x().captureRoot();
    const auto grey = [&](int x) {
      return screen.rgba[(static_cast<std::size_t>(row) * static_cast<std::size_t>(screen.width) + static_cast<std::size_t>(x)) * 4];
    };
    alternations = 0;
    for (int x = from; x + 1 < to; ++x) alternations += std::abs(grey(x) - grey(x + 1)) > 128 ? 1 : 0;
    return alternations >= (to - from) * 9 / 10;
  })) << alternations << " of " << (to - from) << " neighbouring pixels differ: the thumbnail is not at device resolution";
}

}  // namespace
}  // namespace lumora::tests
