#include "app/qt/image_conversion.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumora::app {
namespace {

platform::Image imageOf(int width, int height, std::vector<std::uint8_t> rgba) {
  auto data = std::make_shared<platform::ImageData>();
  data->width = width;
  data->height = height;
  data->rgba = std::move(rgba);
  return data;
}

// The shared QImage reads the platform image's own pixels and keeps them alive; a copy of a
// malformed image is refused as toQImage refuses it.
TEST(SharedQImageTest, ReadsThePixelsInPlaceAndKeepsTheImageAliveWhileItLives) {
  platform::Image image = imageOf(2, 1, {10, 20, 30, 255, 40, 50, 60, 128});
  const std::weak_ptr<const platform::ImageData> held = image;
  const std::uint8_t* pixels = image->rgba.data();
  QImage shared = sharedQImage(image);
  ASSERT_EQ(shared.size(), QSize(2, 1));
  EXPECT_EQ(shared.constBits(), pixels);
  EXPECT_EQ(shared.pixelColor(1, 0), QColor(40, 50, 60, 128));
  EXPECT_EQ(shared, toQImage(image));

  image.reset();
  EXPECT_FALSE(held.expired()) << "the QImage holds the image";
  QImage copy = shared;
  shared = QImage();
  EXPECT_FALSE(held.expired()) << "a copy of the QImage holds it too";
  copy = QImage();
  EXPECT_TRUE(held.expired());

  EXPECT_TRUE(sharedQImage(nullptr).isNull());
  EXPECT_TRUE(sharedQImage(imageOf(2, 2, {1, 2, 3})).isNull());
}

TEST(ScaledImageTest, EachPixelOfAShrinkIsTheAverageOfWhatItCovers) {
  // Four pixels, one of them half transparent, into one: colours weighted by their alpha.
  const auto image = imageOf(2, 2, {200, 0, 0, 255, 0, 200, 0, 255, 0, 0, 200, 255, 100, 100, 100, 128});
  const QImage one = scaledImage(image, {1, 1}).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  ASSERT_EQ(one.size(), QSize(1, 1));
  const uchar* p = one.constScanLine(0);
  // Red, premultiplied: (200·255 + 100·128) / (4·255) = 62.5, rounded.
  EXPECT_EQ(p[0], 63);
  EXPECT_EQ(p[3], 223);  // (3·255 + 128) / 4
}

TEST(ScaledImageTest, AShrinkKeepsAUniformColourAndTheRequestedSize) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 7 * 5; ++i) pixels.insert(pixels.end(), {10, 120, 230, 255});
  const QImage small = scaledImage(imageOf(7, 5, pixels), {3, 2});
  ASSERT_EQ(small.size(), QSize(3, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(small.pixelColor(x, y), QColor(10, 120, 230)) << x << "," << y;
  }
  // Growing falls back to the toolkit's smooth scaling.
  EXPECT_EQ(scaledImage(imageOf(7, 5, pixels), {14, 10}).size(), QSize(14, 10));
}

TEST(ScaledImageTest, NothingToScaleGivesNothing) {
  EXPECT_TRUE(scaledImage(nullptr, {4, 4}).isNull());
  EXPECT_TRUE(scaledImage(imageOf(2, 2, {1, 2, 3}), {1, 1}).isNull());  // buffer shorter than the size
  EXPECT_TRUE(scaledImage(imageOf(2, 2, std::vector<std::uint8_t>(16, 255)), {0, 1}).isNull());
}

// Straight alpha survives the trip both ways: a half-transparent red stays red, not darkened.
TEST(ImageConversionTest, APlatformImageComesBackFromItsQImageUnchanged) {
  const platform::Image image = imageOf(2, 1, {255, 0, 0, 128, 0, 0, 255, 255});
  const platform::Image back = fromQImage(toQImage(image));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->height, 1);
  EXPECT_EQ(back->rgba, image->rgba);
  EXPECT_EQ(fromQImage(QImage()), nullptr);
}

}  // namespace
}  // namespace lumora::app
