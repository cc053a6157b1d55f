#include "platform/x11/x11_screens.h"

#include <gtest/gtest.h>

namespace lumora::platform::x11 {
namespace {

ClientWindow panel(WindowId id, PixelRect frame, std::optional<Strut> strut) {
  ClientWindow w;
  w.id = id;
  w.type = WindowType::dock;
  w.client = frame;
  w.strut = strut;
  return w;
}

TEST(VisibleArea, LeavesOutReservedBandsAndTheDockOnTheMonitorTheyTouch) {
  DesktopModel model;
  model.root = {0, 0, 3200, 1080};
  const PixelRect left{0, 0, 1920, 1080};
  const PixelRect right{1920, 0, 1280, 1024};
  Strut bottom;
  bottom.bottom = 30;
  bottom.bottomStartX = 0;
  bottom.bottomEndX = 1919;
  model.windows[1] = panel(1, {0, 1050, 1920, 30}, bottom);
  EXPECT_EQ(visibleArea(model, std::nullopt, left), (PixelRect{0, 0, 1920, 1050}));
  EXPECT_EQ(visibleArea(model, std::nullopt, right), right) << "the strut's range lies on the other monitor";

  // A dock that reserves nothing still covers the windows at its edge.
  DockLayout dock;
  dock.panels = {{1920, 300, 64, 400}};
  EXPECT_EQ(visibleArea(model, dock, right), (PixelRect{1984, 0, 1216, 1024}));
  dock.panels = {{2200, 400, 300, 200}};  // floating in the middle: no edge to take
  EXPECT_EQ(visibleArea(model, dock, right), right);
}

}  // namespace
}  // namespace lumora::platform::x11
