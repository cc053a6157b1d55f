/*
 * Checks imageFromPixels on a 3×2 image with a 16-byte stride. A depth-24 crop of columns 1–2
 * swaps blue and red and sets alpha to 255, while a depth-32 crop of row 1's first pixel keeps its
 * zero alpha.
 */
#include "platform/x11/window_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lumora::platform::x11 {
namespace {

using ::testing::ElementsAre;

TEST(ImageFromPixels, TurnsTheServersBlueGreenRedIntoRGBAAndCutsTheFrameOut) {
  // 3 × 2 pixels in the server's order (blue, green, red, pad), rows padded to 16 bytes.
  const std::uint8_t pixels[] = {
      1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0,  //
      10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0, 0, 0, 0, 0,
  };
  const Image opaque = imageFromPixels(pixels, 16, 24, PixelRect{1, 0, 2, 2});
  ASSERT_EQ(opaque->width, 2);
  ASSERT_EQ(opaque->height, 2);
  EXPECT_THAT(opaque->rgba, ElementsAre(6, 5, 4, 255, 9, 8, 7, 255, 15, 14, 13, 255, 18, 17, 16, 255));
  const Image translucent = imageFromPixels(pixels, 16, 32, PixelRect{0, 1, 1, 1});
  EXPECT_THAT(translucent->rgba, ElementsAre(12, 11, 10, 0)) << "depth 32 keeps its alpha";
}

}  // namespace
}  // namespace lumora::platform::x11
