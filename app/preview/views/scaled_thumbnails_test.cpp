/*
 * Tests ScaledThumbnails with tiny grey captures and solid-red scales. One test varies one key at
 * a time against a single kept scale. The other shows per-window replacement, refusal of null
 * inputs, and pruning of released captures.
 */
#include "app/preview/views/scaled_thumbnails.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumora::app {
namespace {

// Each call allocates a fresh 4×2 capture with identical pixels, so two calls give equal but
// distinct captures.
platform::Image capture() {
  auto data = std::make_shared<platform::ImageData>();
  data->width = 4;
  data->height = 2;
  data->rgba.assign(4 * 2 * 4, 128);
  return data;
}

// The device pixel ratio is set here because find() compares it along with the size.
QImage scale(QSize pixels, double ratio) {
  QImage image(pixels, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::red);
  image.setDevicePixelRatio(ratio);
  return image;
}

// A kept scale answers only for its window, its very capture (an equal copy is another capture),
// its size and its density.
TEST(ScaledThumbnailsTest, AKeptScaleAnswersOnlyForItsWindowCaptureSizeAndDensity) {
  ScaledThumbnails thumbnails;
  const platform::Image kept = capture();
  const QImage scaled = scale({20, 10}, 2.0);
  thumbnails.keep(7, kept, scaled);

  struct Case {
    std::string what;
    std::uint32_t window;
    platform::Image source;
    QSize pixels;
    double ratio;
    bool found;
  };
  // A deep copy of the pixel data has equal content but its own control block, so find() must
  // miss.
  const platform::Image copy = std::make_shared<platform::ImageData>(*kept);
  const std::vector<Case> cases{
      {"the same capture, size and density", 7, kept, {20, 10}, 2.0, true},
      {"another window", 8, kept, {20, 10}, 2.0, false},
      {"an equal copy of the capture", 7, copy, {20, 10}, 2.0, false},
      {"no capture", 7, nullptr, {20, 10}, 2.0, false},
      {"another size", 7, kept, {40, 20}, 2.0, false},
      {"another density", 7, kept, {20, 10}, 1.0, false},
  };
  for (const Case& c : cases) {
    const QImage found = thumbnails.find(c.window, c.source, c.pixels, c.ratio);
    EXPECT_EQ(!found.isNull(), c.found) << c.what;
    if (c.found) {
      // Equal cache keys show that find() returned the stored image's shared data.
      EXPECT_EQ(found.cacheKey(), scaled.cacheKey()) << c.what << ": the kept image itself, not a copy";
    }
  }
}

TEST(ScaledThumbnailsTest, ANewScaleReplacesTheWindowsOldOneAndScalesOfCapturesLetGoAreDropped) {
  ScaledThumbnails thumbnails;
  const platform::Image first = capture();
  platform::Image letGo = capture();
  thumbnails.keep(1, first, scale({20, 10}, 1.0));
  thumbnails.keep(2, letGo, scale({20, 10}, 1.0));
  thumbnails.keep(3, capture(), QImage());
  thumbnails.keep(4, nullptr, scale({20, 10}, 1.0));
  // Windows 3 and 4 were refused, leaving only windows 1 and 2.
  EXPECT_EQ(thumbnails.size(), 2u) << "neither a null scale nor one without a capture is kept";

  const platform::Image second = capture();
  thumbnails.keep(1, second, scale({20, 10}, 1.0));
  // Window 1's entry now refers to the second capture, so the first misses even though it is still
  // alive.
  EXPECT_TRUE(thumbnails.find(1, first, {20, 10}, 1.0).isNull());
  EXPECT_FALSE(thumbnails.find(1, second, {20, 10}, 1.0).isNull());

  // This drops the last owner of window 2's capture, so the next keep() erases window 2 before
  // adding window 5, leaving windows 1 and 5.
  letGo.reset();
  thumbnails.keep(5, second, scale({20, 10}, 1.0));
  EXPECT_EQ(thumbnails.size(), 2u) << "window 2's capture was let go";
}

}  // namespace
}  // namespace lumora::app
