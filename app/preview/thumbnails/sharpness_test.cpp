#include "app/preview/thumbnails/sharpness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lumora::app {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

platform::ImageData imageOf(int width, int height, const std::function<Rgba(int x, int y)>& pixel) {
  platform::ImageData image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba rgba = pixel(x, y);
      image.rgba.insert(image.rgba.end(), rgba.begin(), rgba.end());
    }
  }
  return image;
}

platform::ImageData uniform(int width, int height, Rgba colour) {
  return imageOf(width, height, [colour](int, int) { return colour; });
}

// Black and white squares `side` pixels wide over a picture `side` times the sample's size.
platform::ImageData checkerboard(int side) {
  const int extent = kGraySampleSide * side;
  return imageOf(extent, extent, [side](int x, int y) {
    const std::uint8_t v = (x / side + y / side) % 2 == 0 ? 255 : 0;
    return Rgba{v, v, v, 255};
  });
}

double scoreOf(const platform::ImageData& image) {
  const auto gray = graySample(image);
  EXPECT_TRUE(gray);
  return gray ? sharpnessScore(*gray) : -1;
}

struct GreyCase {
  std::string name;
  Rgba colour;
  std::uint8_t grey;
};

class GreyConversionTest : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreyConversionTest, EverySampleIsTheLumaOverBlack) {
  const auto gray = graySample(uniform(3, 2, GetParam().colour));
  ASSERT_TRUE(gray);
  for (std::uint8_t value : *gray) ASSERT_EQ(value, GetParam().grey);
}

INSTANTIATE_TEST_SUITE_P(Colours, GreyConversionTest,
                         ::testing::Values(GreyCase{"white", {255, 255, 255, 255}, 255},
                                           GreyCase{"red", {255, 0, 0, 255}, 76},
                                           GreyCase{"green", {0, 255, 0, 255}, 150},
                                           GreyCase{"blue", {0, 0, 255, 255}, 29},
                                           GreyCase{"halfTransparentWhite", {255, 255, 255, 128}, 128},
                                           GreyCase{"transparent", {255, 255, 255, 0}, 0}),
                         [](const auto& param) { return param.param.name; });

TEST(SharpnessTest, AUniformImageScoresZeroAtAnySize) {
  EXPECT_EQ(scoreOf(uniform(1, 1, {90, 120, 200, 255})), 0.0);
  EXPECT_EQ(scoreOf(uniform(800, 600, {90, 120, 200, 255})), 0.0);
}

TEST(SharpnessTest, ACheckerboardScoresTheSquareOfItsLaplacian) {
  // Every interior pixel differs by 255 from each of its four neighbours: L = ±1020, mean 0.
  EXPECT_EQ(scoreOf(checkerboard(1)), 1020.0 * 1020.0);
  // Scaled down from twice the size, each sample falls inside one square and keeps its edges.
  EXPECT_EQ(scoreOf(checkerboard(2)), 1020.0 * 1020.0);
}

TEST(SharpnessTest, OneBrightPixelScoresItsLaplacianSpreadOverTheInterior) {
  GraySample gray{};
  gray[10 * kGraySampleSide + 10] = 255;
  // L is 1020 at the pixel and −255 at its four neighbours, so the mean is 0 and the variance
  // (1020² + 4 · 255²) / 900.
  EXPECT_DOUBLE_EQ(sharpnessScore(gray), (1020.0 * 1020.0 + 4 * 255.0 * 255.0) / 900.0);
}

TEST(SharpnessTest, TheBorderRowsAndColumnsAreNeverCentres) {
  GraySample gray{};
  gray[0] = 255;  // a corner: a neighbour of no interior pixel
  EXPECT_EQ(sharpnessScore(gray), 0.0);
  gray[5] = 255;  // on the top row: lowers L of the pixel below it only
  EXPECT_NEAR(sharpnessScore(gray), (255.0 * 255.0 - 255.0 * 255.0 / 900.0) / 900.0, 1e-9);
}

TEST(SharpnessTest, AnImageWithoutPixelsOrWithAShortBufferHasNoSample) {
  EXPECT_FALSE(graySample(platform::ImageData{}));
  EXPECT_FALSE(graySample(platform::ImageData{0, 10, {}}));
  platform::ImageData truncated = uniform(4, 4, {1, 2, 3, 255});
  truncated.rgba.pop_back();
  EXPECT_FALSE(graySample(truncated));
}

}  // namespace
}  // namespace lumora::app
