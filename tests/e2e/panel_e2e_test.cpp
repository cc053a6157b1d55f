// The preview panel's main path on a real desktop: resting the pointer on the dock's button of an
// application shows its windows' live thumbnails next to the button; a card activates, minimizes,
// restores and closes its window; leaving ends the panel.
#include <gtest/gtest.h>

#include "platform/x11/testing/test_client.h"
#include "tests/e2e/lumora_on_x.h"

namespace lumora::tests {
namespace {

namespace xt = platform::x11::testing;
using platform::Point;
using platform::Rect;

constexpr std::uint32_t kRed = 0xc02828;
constexpr std::uint32_t kBlue = 0x2858c8;
// Within a card, from the image area's top-left corner: the centres of the close and minimize
// buttons (22-point discs 6 points apart, 6 points in).
constexpr Point kCloseButton{17, 17};
constexpr Point kMinimizeButton{45, 17};

Point offset(const Rect& area, Point by) { return {area.minX() + by.x, area.minY() + by.y}; }

struct DockCase {
  const char* name;
  xt::Dock dock;
  friend void PrintTo(const DockCase& c, std::ostream* out) { *out << c.name; }
};

class PanelEndToEnd : public ::testing::TestWithParam<DockCase> {};

TEST_P(PanelEndToEnd, HoverShowsLiveCardsThatActivateMinimizeRestoreAndClose) {
  xt::XSessionOptions options;
  options.dock = GetParam().dock;
  LumoraOnX desktop(options);
  auto& x = desktop.x();
  xt::TestClient client(desktop.session());
  const xcb_window_t red = client.newWindow(400, 300, kRed, "normal", "Red window");
  const xcb_window_t blue = client.newWindow(400, 300, kBlue, "normal", "Blue window");
  const auto button = desktop.dockButton(red);
  ASSERT_TRUE(button) << "the dock never showed the client's window";
  // openbox focuses the newest window.
  ASSERT_TRUE(desktop.waitFor([&] { return desktop.activeWindow() == blue; }));
  const xcb_window_t activeBefore = blue;

  const xcb_window_t panel = desktop.hoverUntilPanel(middle(*button));
  ASSERT_NE(panel, 0u) << "no panel after resting on the button at " << button->minX() << "," << button->minY();
  const auto frame = x.frame(panel);
  ASSERT_TRUE(frame);
  // Above the bottom dock's button, over it along the dock, wholly on the screen.
  EXPECT_LE(frame->maxY(), button->minY());
  EXPECT_GE(frame->maxY(), button->minY() - 30);
  EXPECT_LE(frame->minX(), button->midX());
  EXPECT_GE(frame->maxX(), button->midX());
  EXPECT_GE(frame->minX(), 0);
  EXPECT_LE(frame->maxX(), options.width);

  // One card per window, each showing its window's pixels.
  const std::vector<Rect> frames{*desktop.decoratedFrame(red), *desktop.decoratedFrame(blue)};
  EXPECT_EQ(frame->size, panelSizeFor(frames));
  const std::map<xcb_window_t, std::uint32_t> colours{{red, kRed}, {blue, kBlue}};
  auto cards = desktop.cardsShowing(colours);
  ASSERT_EQ(cards.size(), 2u) << "the cards do not show the two windows' colours";
  EXPECT_EQ(desktop.activeWindow(), activeBefore) << "showing the panel changed the active window";

  // A click on the card of the window that is not active brings exactly that window forward.
  const xcb_window_t chosen = activeBefore == red ? blue : red;
  const xcb_window_t other = chosen == red ? blue : red;
  desktop.clickAt(middle(cards[chosen]));
  EXPECT_TRUE(desktop.waitFor([&] { return desktop.activeWindow() == chosen && desktop.stacksAbove(chosen, other); }))
      << "active " << xt::hexId(desktop.activeWindow()) << ", chosen " << xt::hexId(chosen);
  EXPECT_TRUE(desktop.waitFor([&] { return desktop.panel() == 0; })) << "the panel stayed after the click";

  // Away and back: the panel opens afresh; the minimize button of a card minimizes its window.
  x.movePointer(options.width / 2, 40);
  ASSERT_NE(desktop.hoverUntilPanel(middle(*button)), 0u);
  cards = desktop.cardsShowing(colours);
  ASSERT_EQ(cards.size(), 2u);
  const Point onChosen = middle(cards[chosen]);
  x.movePointer(static_cast<int>(onChosen.x), static_cast<int>(onChosen.y));
  desktop.clickAt(offset(cards[chosen], kMinimizeButton));
  EXPECT_TRUE(desktop.waitFor([&] { return desktop.isMinimized(chosen); })) << "the window was not minimized";
  EXPECT_FALSE(desktop.isMinimized(other));

  // The close button of the other card closes its window; the panel refreshes to the one card left.
  const Point onOther = middle(cards[other]);
  x.movePointer(static_cast<int>(onOther.x), static_cast<int>(onOther.y));
  desktop.clickAt(offset(cards[other], kCloseButton));
  EXPECT_TRUE(desktop.waitFor([&] { return !x.exists(other); })) << "the window was not closed";
  const platform::Size oneCard = panelSizeFor({frames.front()});
  EXPECT_TRUE(desktop.waitFor([&] {
    const xcb_window_t now = desktop.panel();
    const auto size = now != 0 ? x.frame(now) : std::nullopt;
    return size && size->size == oneCard;
  })) << "the panel did not refresh to one card";

  // A click on the card left, the minimized window's, restores that window and brings it forward.
  const auto onlyCard = x.frame(desktop.panel());
  ASSERT_TRUE(onlyCard);
  desktop.clickAt(middle(*onlyCard));
  EXPECT_TRUE(desktop.waitFor([&] { return !desktop.isMinimized(chosen) && desktop.activeWindow() == chosen; }))
      << "the minimized window was not restored and activated";

  // The pointer leaves for the desktop: the panel goes after the grace period.
  x.movePointer(options.width / 2, 40);
  EXPECT_TRUE(desktop.waitFor([&] { return desktop.panel() == 0; })) << "the panel stayed after the pointer left";
  EXPECT_TRUE(desktop.lumora().running());
}

// tint2 shows each window as a button of its own: the panel stands beside the button hovered, not
// beside the application's first one (here far apart, with another application's buttons between).
TEST(PanelBesideTheButton, OnATaskbarOfOneButtonPerWindowThePanelStandsBesideTheHoveredOne) {
  xt::XSessionOptions options;
  options.dock = xt::Dock::tint2;
  LumoraOnX desktop(options);
  xt::TestClient client(desktop.session());
  xt::TestClient others(desktop.session());
  const xcb_window_t first = client.newWindow(400, 300, kRed, "normal", "First window");
  ASSERT_TRUE(desktop.dockButton(first));
  others.command("class lumora-other LumoraOther");
  for (const char* title : {"Other 1", "Other 2", "Other 3"}) {
    ASSERT_TRUE(desktop.dockButton(others.newWindow(300, 200, 0x808080, "normal", title)));
  }
  const xcb_window_t last = client.newWindow(400, 300, kBlue, "normal", "Last window");
  const auto firstButton = desktop.dockButton(first);
  const auto lastButton = desktop.dockButton(last);
  ASSERT_TRUE(firstButton && lastButton);
  ASSERT_GT(lastButton->minX(), firstButton->maxX() + 300) << "the buttons are not far enough apart to tell";

  const xcb_window_t panel = desktop.hoverUntilPanel(middle(*lastButton));
  ASSERT_NE(panel, 0u);
  const auto frame = desktop.x().frame(panel);
  ASSERT_TRUE(frame);
  EXPECT_LE(frame->minX(), lastButton->midX());
  EXPECT_GE(frame->maxX(), lastButton->midX());
  EXPECT_GT(frame->minX(), firstButton->maxX()) << "the panel stands beside the application's first button";
}

INSTANTIATE_TEST_SUITE_P(Docks, PanelEndToEnd,
                         ::testing::Values(DockCase{"tint2", xt::Dock::tint2}, DockCase{"plank", xt::Dock::plank}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lumora::tests
