/*
 * Checks the pure helpers behind the preview panel: card and panel sizing, the Dock edge read from
 * a visible frame, the choice among Dock icons, the screen choice, the panel's origin, the refresh
 * signature and the stable card order. Screens are built in bottom-left coordinates with a primary
 * height of 900, while icons, anchors and pointers are given in top-left global coordinates. Many
 * expected values below are therefore worked through the flip bottom-left y = 900 − top-left y.
 */
#include "app/preview/panel_placement.h"

#include <gtest/gtest.h>

#include "app/preview/card_geometry.h"

namespace lumora::app {
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;

// Sets only the id, the frame and the two marks that the signature and order helpers read; every
// other field keeps its default.
WindowInfo windowOf(std::uint32_t id, Rect frame, bool minimized = false, bool active = false) {
  WindowInfo w;
  w.id = id;
  w.frame = frame;
  w.isMinimized = minimized;
  w.isActive = active;
  return w;
}

// A 1440 × 900 primary screen whose visible frame leaves out a menu bar of 25 and `dock` points
// on one edge.
platform::Screen screenWithDock(DockEdge edge, double dock) {
  platform::Screen s;
  s.frame = Rect{{0, 0}, {1440, 900}};
  // The visible frames are bottom-left: a bottom Dock of 70 gives y 70..875, so the Dock takes the
  // lowest 70 points and the menu bar the top 25.
  switch (edge) {
    case DockEdge::bottom: s.visibleFrame = Rect{{0, dock}, {1440, 875 - dock}}; break;
    case DockEdge::left: s.visibleFrame = Rect{{dock, 0}, {1440 - dock, 875}}; break;
    case DockEdge::right: s.visibleFrame = Rect{{0, 0}, {1440 - dock, 875}}; break;
  }
  return s;
}

TEST(CardGeometryTest, CardFitsTheWindowsAspectIntoTheThumbnailSize) {
  struct Case {
    Size window;
    Size card;
  } cases[] = {
      {{1000, 500}, {200, 100}},
      {{500, 1000}, {65, 130}},
      {{1000, 0}, {200, 130}},
      {{0, 0}, {200, 130}},
      {{100000, 1}, {200, 1}},  // never thinner than one point
  };
  // A 1000 × 500 window keeps its 2:1 shape at the full width of 200, giving 200 × 100. A 500 ×
  // 1000 window is bound by the height of 130 and gets 65 × 130. A zero height falls back to the
  // whole 200 × 130.
  for (const Case& c : cases) {
    const Size card = cardThumbnailSize(Rect{{0, 0}, c.window}, 200, 130);
    EXPECT_EQ(card.width, c.card.width) << c.window.width << "x" << c.window.height;
    EXPECT_EQ(card.height, c.card.height) << c.window.width << "x" << c.window.height;
  }
}

TEST(CardGeometryTest, PanelSizeCountsColumnsRowsAndTheTallestCardOfEachRow) {
  EXPECT_EQ(panelSize({windowOf(1, {{0, 0}, {1000, 500}})}, 200, 130), (Size{224, 169}));
  // Five windows: four columns, the second row as tall as its one card.
  std::vector<WindowInfo> five;
  // Four 2:1 windows fill the first row with 100-tall cards; the fifth, square window starts a
  // second row whose card is the full 130 tall.
  for (std::uint32_t i = 0; i < 4; ++i) five.push_back(windowOf(i, {{0, 0}, {1000, 500}}));
  five.push_back(windowOf(4, {{0, 0}, {1000, 1000}}));
  const Size size = panelSize(five, 200, 130);
  // Each column takes a card width plus 12, and one more 12 closes the row: 4 × 212 + 12 = 860.
  EXPECT_EQ(size.width, (200 + 12) * 4 + 12);
  EXPECT_EQ(size.height, 12 + (100 + 17) + (130 + 17) + 12 + 40);
}

TEST(PanelPlacementTest, DockEdgeComesFromTheVisibleFrame) {
  // Each thickness is the gap between the full frame and the visible frame on the Dock's side.
  EXPECT_EQ(dockEdge(screenWithDock(DockEdge::bottom, 70)), std::make_pair(DockEdge::bottom, 70.0));
  EXPECT_EQ(dockEdge(screenWithDock(DockEdge::left, 64)), std::make_pair(DockEdge::left, 64.0));
  EXPECT_EQ(dockEdge(screenWithDock(DockEdge::right, 64)), std::make_pair(DockEdge::right, 64.0));
  // A Dock hidden at the bottom: the thickness counts as 4.
  EXPECT_EQ(dockEdge(screenWithDock(DockEdge::bottom, 2)), std::make_pair(DockEdge::bottom, 4.0));
}

// Beside the 1440 × 900 primary screen: a 1920 × 1080 screen on its right, tops aligned (top-left y
// from -180), and a 1280 × 800 screen below it (top-left y from 900); bottom-left coordinates.
platform::Screen screenAt(Rect frame, Rect visible) {
  platform::Screen s;
  s.frame = frame;
  s.visibleFrame = visible;
  return s;
}
// The right screen's visible frame runs from y 70 to 1055, so it has a 70-point bottom Dock under
// a 25-point menu bar. The lower screen's visible frame starts at x 64, which is a left Dock.
const platform::Screen kRightScreen = screenAt({{1440, 0}, {1920, 1080}}, {{1440, 70}, {1920, 985}});
const platform::Screen kLowerScreen = screenAt({{0, -800}, {1280, 800}}, {{64, -800}, {1216, 800}});

TEST(PanelPlacementTest, PanelSitsNextToTheIconOrAnchorAndStaysOnItsScreen) {
  // Half the panel is 112 wide and 84.5 tall; these halves centre it on an icon or an anchor.
  const Size panel{224, 169};
  struct Case {
    const char* name;
    platform::Screen screen;
    std::optional<Rect> anchor;
    std::optional<Rect> icon;
    Point origin;
  } cases[] = {
      {"bottom Dock, icon centred at x 700", screenWithDock(DockEdge::bottom, 70), {}, Rect{{676, 836}, {48, 48}}, {588, 82}},
      {"bottom Dock, icon unknown: screen centre", screenWithDock(DockEdge::bottom, 70), {}, {}, {608, 82}},
      {"bottom Dock, icon at the right edge", screenWithDock(DockEdge::bottom, 70), {}, Rect{{1420, 836}, {20, 48}}, {1208, 82}},
      {"hidden Dock: 16 above the bottom", screenWithDock(DockEdge::bottom, 1), {}, {}, {608, 16}},
      // Icon at top-left y 100..148: its centre is 776 in bottom-left terms.
      {"left Dock", screenWithDock(DockEdge::left, 64), {}, Rect{{8, 100}, {48, 48}}, {76, 776 - 84.5}},
      {"left Dock, icon near the top", screenWithDock(DockEdge::left, 64), {}, Rect{{8, 0}, {48, 10}}, {76, 900 - 169 - 8}},
      {"right Dock", screenWithDock(DockEdge::right, 64), {}, Rect{{1384, 400}, {48, 48}}, {1440 - 64 - 224 - 12, 476 - 84.5}},
      {"anchor: 12 right of it, centred", screenWithDock(DockEdge::bottom, 70), Rect{{8, 300}, {120, 120}}, {}, {140, 540 - 84.5}},
      {"anchor near the bottom", screenWithDock(DockEdge::bottom, 70), Rect{{8, 880}, {120, 20}}, {}, {140, 8}},
      // On another screen: that screen's Dock edge and edges.
      {"right screen, icon near its left edge", kRightScreen, {}, Rect{{1450, 850}, {48, 48}}, {1448, 82}},
      {"right screen, icon near its right edge", kRightScreen, {}, Rect{{3340, 850}, {20, 48}}, {3360 - 224 - 8, 82}},
      {"right screen, icon unknown: its centre", kRightScreen, {}, {}, {2400 - 112, 82}},
      // Icon at top-left y 1200..1248: bottom-left centre -324.
      {"lower screen, left Dock", kLowerScreen, {}, Rect{{8, 1200}, {48, 48}}, {76, -324 - 84.5}},
      {"lower screen, icon near its bottom", kLowerScreen, {}, Rect{{8, 1690}, {48, 10}}, {76, -800 + 8}},
      {"anchor high on the right screen", kRightScreen, Rect{{1500, -150}, {120, 120}}, {}, {1632, 1080 - 169 - 8}},
  };
  // Bottom Dock, icon centred at 700: x = 700 − 112 = 588 and y = 70 + 12 = 82. The right-edge
  // icon's 1318 is pulled back to 1440 − 224 − 8 = 1208. The anchor near the bottom centres at 10
  // − 84.5 and is clamped to the frame's 8, not above the Dock. The high anchor's centre 990 would
  // put the top at 1074.5, so it drops to 1080 − 169 − 8.
  for (const Case& c : cases) {
    const Point origin = panelOrigin(c.screen, 900, panel, c.anchor, c.icon);
    EXPECT_EQ(origin.x, c.origin.x) << c.name;
    EXPECT_EQ(origin.y, c.origin.y) << c.name;
  }
}

TEST(PanelPlacementTest, APanelWiderThanTheScreenKeepsItsLeftEdgeOnScreen) {
  // A 2000-wide panel cannot fit the 1440 screen, so the origin keeps the left margin of 8 and
  // lets the right side overflow.
  const Point origin = panelOrigin(screenWithDock(DockEdge::bottom, 70), 900, Size{2000, 169}, std::nullopt, std::nullopt);
  EXPECT_EQ(origin.x, 8);
}

// A taskbar shows each window as a button of its own: the panel stands beside the hovered one.
TEST(PanelPlacementTest, OfSeveralIconsTheOneUnderThePointerElseNearestTheLastElseTheFirst) {
  // Three 150-wide taskbar buttons at x 0, 300 and 600, all on the same 30-tall row.
  const std::vector<Rect> buttons{{{0, 770}, {150, 30}}, {{300, 770}, {150, 30}}, {{600, 770}, {150, 30}}};
  struct Case {
    const char* name;
    std::vector<Rect> icons;
    Point pointer;
    std::optional<Rect> last;
    std::optional<Rect> chosen;
  } cases[] = {
      {"none", {}, {10, 780}, {}, {}},
      {"one, the pointer elsewhere", {buttons[2]}, {10, 10}, {}, buttons[2]},
      {"the one under the pointer", buttons, {320, 780}, buttons[2], buttons[1]},
      {"the pointer on the panel: nearest the last", buttons, {500, 600}, Rect{{590, 770}, {150, 30}}, buttons[2]},
      {"the pointer on the panel, no last: the first", buttons, {500, 600}, {}, buttons[0]},
  };
  // The point (320, 780) lies inside the second button, so it wins over `last`. The point (500,
  // 600) lies in no button, and the last rect at x 590 is nearest the third button at 600.
  for (const Case& c : cases) {
    EXPECT_EQ(chooseDockIcon(c.icons, c.pointer, c.last), c.chosen) << c.name;
  }
}

TEST(PanelPlacementTest, ThePanelOpensOnTheScreenOfTheIconOrAnchor) {
  // The first screen counts as the primary one, so it is the fallback.
  const std::vector<platform::Screen> screens{screenWithDock(DockEdge::bottom, 70), kRightScreen, kLowerScreen};
  struct Case {
    const char* name;
    std::optional<Rect> target;  // top-left coordinates
    std::size_t screen;
  } cases[] = {
      {"no icon: the primary screen", {}, 0},
      {"icon on the primary screen's Dock", Rect{{676, 836}, {48, 48}}, 0},
      {"icon on the right screen's Dock", Rect{{1450, 850}, {48, 48}}, 1},
      {"anchor high on the right screen", Rect{{1500, -150}, {120, 120}}, 1},
      {"icon on the lower screen's left Dock", Rect{{8, 1200}, {48, 48}}, 2},
      {"hidden Dock's icon off every screen", Rect{{-65, 370}, {0, 0}}, 0},
  };
  // The icon at (676, 836), 48 square, centres at (700, 860), which is bottom-left y 40 on the
  // primary screen. The zero-size rect at x −65 lies on no screen and falls back to index 0. The
  // test compares addresses because panelScreen answers a reference into the vector.
  for (const Case& c : cases) {
    EXPECT_EQ(&panelScreen(screens, c.target), &screens[c.screen]) << c.name;
  }
}

TEST(PanelSignatureTest, JoinsIdsMarksAndTruncatedFrames) {
  const std::vector<WindowInfo> windows{windowOf(412, {{80.9, 60.2}, {1200, 800.7}}, false, true),
                                        windowOf(413, {{-0.5, 25}, {640, 480}}, true)};
  // The frames are truncated toward zero: 80.9 becomes 80, 800.7 becomes 800, and −0.5 becomes 0
  // rather than −1. The marks appear in the order minimized, then active.
  EXPECT_EQ(panelSignature(windows), "412:0:1:80,60,1200,800|413:1:0:0,25,640,480");
  EXPECT_EQ(panelSignature({}), "");
}

TEST(PanelSignatureTest, StableOrderKeepsShownCardsAndAppendsNewOnes) {
  std::vector<std::uint32_t> order{3, 1, 2};
  // 1 went, 4 is new, the fresh list is in another order.
  const auto result = applyStableOrder(order, {windowOf(4, {}), windowOf(2, {}), windowOf(3, {})});
  std::vector<std::uint32_t> ids;
  for (const auto& w : result) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 2, 4}));
  EXPECT_EQ(order, ids);
  // A repeated id keeps one card.
  const auto repeated = applyStableOrder(order, {windowOf(2, {}), windowOf(2, {}), windowOf(5, {})});
  EXPECT_EQ(repeated.size(), 2u);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 5}));
}

}  // namespace
}  // namespace lumora::app
