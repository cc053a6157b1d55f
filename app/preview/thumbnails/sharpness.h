#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/image.h"

namespace lumora::app {

// The small grey picture the blur test looks at: 32 × 32 pixels of 8 bits, rows top first.
inline constexpr int kGraySampleSide = 32;
using GraySample = std::array<std::uint8_t, kGraySampleSide * kGraySampleSide>;

// Captures that score below this have lost their detail.
inline constexpr double kSharpScoreThreshold = 100.0;

// The whole image drawn scaled into 32 × 32 on black, at medium quality: each sample is the
// bilinear blend of the four source pixels around its centre, so the cost does not grow with the
// image. Grey is the Rec. 601 luma (0.299 R + 0.587 G + 0.114 B) of the colour laid over black
// with its alpha. None when the image has no pixels or its buffer does not match its size.
std::optional<GraySample> graySample(const platform::ImageData& image);

// The variance of the Laplacian over the sample's interior pixels: for each pixel p(r, c) with r
// and c from 1 to 30, L = 4 p(r, c) − p(r + 1, c) − p(r − 1, c) − p(r, c − 1) − p(r, c + 1); the
// score is the population variance of these 900 values. Flat pictures score 0, crisp edges high.
double sharpnessScore(const GraySample& gray);

}  // namespace lumora::app
