/*
 * Reduces an RGBA image to a 32 × 32 grey sample and scores its sharpness as the variance of a
 * Laplacian over that sample's interior. graySample checks the buffer, maps each sample's centre
 * onto the source and blends four pixels bilinearly. sharpnessScore then works on the byte grid
 * alone, so it can be fed a hand-made sample.
 */
#include "app/preview/thumbnails/sharpness.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lumora::app {
namespace {

// 30: row and column 0 and 31 lack a neighbour on one side, so they are never centres.
constexpr int kInterior = kGraySampleSide - 2;

// Grey of one pixel laid over the black the sample starts from.
double grayAt(const platform::ImageData& image, int x, int y) {
  // Four bytes per pixel, rows stored one after another.
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
  const double luma = 0.299 * image.rgba[i] + 0.587 * image.rgba[i + 1] + 0.114 * image.rgba[i + 2];
  // Multiplying by alpha / 255 lays the colour over black: white at alpha 128 gives 255 · 128 /
  // 255 = 128.
  return luma * image.rgba[i + 3] / 255.0;
}

// Where the centre of sample `index` falls in a source `extent` pixels long, kept on the pixels.
double sourceCoordinate(int index, int extent) {
  // Source width 64, index 0: (0.5) · 64 / 32 − 0.5 = 0.5. A source 1 pixel wide goes negative and
  // clamps to 0.
  const double centre = (index + 0.5) * extent / kGraySampleSide - 0.5;
  return std::clamp(centre, 0.0, static_cast<double>(extent - 1));
}

double bilinearGray(const platform::ImageData& image, double x, double y) {
  // Coordinates are clamped non-negative, so truncation is the floor.
  const int x0 = static_cast<int>(x);
  const int y0 = static_cast<int>(y);
  // At the last pixel x1 equals x0, and fx is 0 there, so the clamp never reads past the row.
  const int x1 = std::min(x0 + 1, image.width - 1);
  const int y1 = std::min(y0 + 1, image.height - 1);
  const double fx = x - x0;
  const double fy = y - y0;
  const double top = (1 - fx) * grayAt(image, x0, y0) + fx * grayAt(image, x1, y0);
  const double bottom = (1 - fx) * grayAt(image, x0, y1) + fx * grayAt(image, x1, y1);
  return (1 - fy) * top + fy * bottom;
}

}  // namespace

std::optional<GraySample> graySample(const platform::ImageData& image) {
  // Returns none when there are no pixels or the buffer length is not width · height · 4, which
  // keeps grayAt within rgba.
  if (image.width <= 0 || image.height <= 0) return std::nullopt;
  if (image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return std::nullopt;
  }
  GraySample gray{};
  for (int r = 0; r < kGraySampleSide; ++r) {
    const double y = sourceCoordinate(r, image.height);
    for (int c = 0; c < kGraySampleSide; ++c) {
      const double value = bilinearGray(image, sourceCoordinate(c, image.width), y);
      gray[static_cast<std::size_t>(r * kGraySampleSide + c)] =
          static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    }
  }
  return gray;
}

double sharpnessScore(const GraySample& gray) {
  const auto p = [&gray](int r, int c) -> double { return gray[static_cast<std::size_t>(r * kGraySampleSide + c)]; };
  // 30 × 30 = 900 Laplacian values, filled in row order.
  std::array<double, kInterior * kInterior> laplacian{};
  std::size_t n = 0;
  for (int r = 1; r <= kInterior; ++r) {
    for (int c = 1; c <= kInterior; ++c) {
      laplacian[n++] = 4 * p(r, c) - p(r + 1, c) - p(r - 1, c) - p(r, c - 1) - p(r, c + 1);
    }
  }
  double sum = 0;
  for (double value : laplacian) sum += value;
  // Divides by 900, not 899: the population variance, so a flat sample scores exactly 0.
  const double mean = sum / laplacian.size();
  double squares = 0;
  for (double value : laplacian) squares += (value - mean) * (value - mean);
  return squares / laplacian.size();
}

}  // namespace lumora::app
