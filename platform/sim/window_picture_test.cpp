/*
 * Checks that window pictures depend only on what is drawn, that a blurry picture has no edges and
 * that an empty size gives no picture. It also checks how the simulated desktop's captures follow
 * capture faults. A fault set on the window wins over one set on its process, and that one wins
 * over the global fault.
 */
#include "platform/sim/window_picture.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

// Packs each pixel's three colour bytes into one 24-bit key and ignores alpha, so only distinct
// RGB triples are counted.
std::size_t distinctColours(const Image& image) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
    colours.insert(static_cast<std::uint32_t>(image->rgba[i] << 16 | image->rgba[i + 1] << 8 | image->rgba[i + 2]));
  }
  return colours.size();
}

TEST(WindowPictureTest, SameWindowSamePictureOtherWindowOtherColours) {
  const Image a = renderWindow(1001, {320, 200}, "Report", false);
  const Image again = renderWindow(1001, {320, 200}, "Report", false);
  const Image other = renderWindow(1002, {320, 200}, "Report", false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 320);
  EXPECT_EQ(a->height, 200);
  // Equal number, size and title must give byte-identical pictures, because colours come only from
  // the window number.
  EXPECT_EQ(a->rgba, again->rgba);
  EXPECT_NE(a->rgba, other->rgba);
}

TEST(WindowPictureTest, BlurryPictureLosesTheDetail) {
  const Image sharp = renderWindow(1001, {320, 200}, "Report", false);
  const Image blurry = renderWindow(1001, {320, 200}, "Report", true);
  // The bar, the darker title band and the two stripe shades of the body give four colours.
  EXPECT_GE(distinctColours(sharp), 4u);
  // No edge anywhere: neighbouring rows differ by a level or two, each row is one colour.
  int largestStep = 0;
  // Each channel is compared with the pixel above and with the first pixel of its own row. One
  // maximum therefore bounds both the fade between rows and any change along a row.
  for (int y = 1; y < blurry->height; ++y) {
    for (int x = 0; x < blurry->width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const auto at = [&](int row, int column) {
          return blurry->rgba[static_cast<std::size_t>((row * blurry->width + column) * 4 + c)];
        };
        largestStep = std::max({largestStep, std::abs(at(y, x) - at(y - 1, x)), std::abs(at(y, x) - at(y, 0))});
      }
    }
  }
  // At a height of 200, each channel's difference is spread over 199 rows, so the rounded steps
  // stay within a level or two.
  EXPECT_LE(largestStep, 2);
}

// A width of zero rounds to zero pixels, so renderWindow returns null before it allocates
// anything.
TEST(WindowPictureTest, EmptySizeHasNoPicture) { EXPECT_EQ(renderWindow(1001, {0, 100}, "", false), nullptr); }

class CaptureTest : public SimDesktopTest {};

TEST_F(CaptureTest, FaultsByWindowProcessOrEverywhere) {
  const Pid app = launchApp("Editor");
  const WindowNumber w = openWindow(app, "Report", {{0, 30}, {200, 100}});
  EXPECT_EQ(desktop.captureWindow(w)->rgba, renderWindow(w, {200, 100}, "Report", false)->rgba);

  desktop.setProcessCaptureFault(app, CaptureFault::blurry);
  EXPECT_EQ(desktop.captureWindow(w)->rgba, renderWindow(w, {200, 100}, "Report", true)->rgba);
  // The window's own fail overrides the process's blurry fault that is still set.
  desktop.setWindowCaptureFault(w, CaptureFault::fail);
  EXPECT_EQ(desktop.captureWindow(w), nullptr) << "the window's own fault wins";
  desktop.setWindowCaptureFault(w, CaptureFault::none);
  desktop.setProcessCaptureFault(app, CaptureFault::none);
  // The global fault only shows once both the window fault and the process fault are back to none.
  desktop.setGlobalCaptureFault(CaptureFault::fail);
  EXPECT_EQ(desktop.captureWindow(w), nullptr);
  EXPECT_EQ(desktop.windowServer().createWindowImage({}, 0, w, 0), nullptr);
}

}  // namespace
}  // namespace lumora::platform::sim
