#include "platform/sim/window_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumora::platform::sim {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

Rgb colourFrom(std::uint64_t seed) {
  // Spread neighbouring seeds far apart and keep every channel in a mid range.
  const std::uint64_t h = seed * 0x9E3779B97F4A7C15ull;
  auto channel = [&](int shift) { return static_cast<std::uint8_t>(48 + ((h >> shift) & 0xFF) % 160); };
  return {channel(40), channel(48), channel(56)};
}

Rgb scaled(Rgb c, double factor) {
  Rgb out{};
  for (std::size_t i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(std::clamp(c[i] * factor, 0.0, 255.0));
  return out;
}

class Canvas {
 public:
  Canvas(int width, int height) : data_(std::make_shared<ImageData>()) {
    data_->width = width;
    data_->height = height;
    data_->rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255);
  }
  void fill(int x0, int y0, int x1, int y1, Rgb c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, data_->width);
    y1 = std::min(y1, data_->height);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) set(x, y, c);
    }
  }
  void set(int x, int y, Rgb c) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(data_->width) +
                           static_cast<std::size_t>(x)) * 4;
    data_->rgba[i] = c[0];
    data_->rgba[i + 1] = c[1];
    data_->rgba[i + 2] = c[2];
  }
  int width() const { return data_->width; }
  int height() const { return data_->height; }
  Image image() && { return std::move(data_); }

 private:
  std::shared_ptr<ImageData> data_;
};

void appendPixel(std::vector<std::uint8_t>& bytes, Rgb c) { bytes.insert(bytes.end(), {c[0], c[1], c[2], 255}); }

// A picture built a whole row at a time, top to bottom, each byte written once: window pictures
// are large, and a capture of every window of a desktop draws many of them.
class Rows {
 public:
  Rows(int width, int height) : data_(std::make_shared<ImageData>()) {
    data_->width = width;
    data_->height = height;
    data_->rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    row_.reserve(static_cast<std::size_t>(width) * 4);
  }
  // A row of one colour, with the pixels from `x0` to `x1` (clipped to the row) in `inset`.
  void append(Rgb c, int x0 = 0, int x1 = 0, Rgb inset = {}) {
    row_.clear();
    for (int x = 0; x < data_->width; ++x) appendPixel(row_, x >= x0 && x < x1 ? inset : c);
    data_->rgba.insert(data_->rgba.end(), row_.begin(), row_.end());
  }
  // A row copied from `pattern`, starting at its pixel `offset`.
  void append(const std::vector<std::uint8_t>& pattern, int offset) {
    const auto first = pattern.begin() + static_cast<std::ptrdiff_t>(offset) * 4;
    data_->rgba.insert(data_->rgba.end(), first, first + static_cast<std::ptrdiff_t>(data_->width) * 4);
  }
  Image image() && { return std::move(data_); }

 private:
  std::shared_ptr<ImageData> data_;
  std::vector<std::uint8_t> row_;
};

// FNV-1a, so that icons look the same on every build.
std::uint64_t fingerprint(const std::string& text) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return h;
}

int pixels(double points) { return static_cast<int>(std::lround(points)); }

}  // namespace

Image renderWindow(WindowNumber number, Size size, const std::string& title, bool blurry) {
  const int width = pixels(size.width);
  const int height = pixels(size.height);
  if (width <= 0 || height <= 0) return nullptr;
  Rows picture(width, height);
  const Rgb bar = colourFrom(number);
  const Rgb body = colourFrom(number + 0x51ED);
  if (blurry) {
    // A smooth fade from the bar's colour to the body's: no edge a sharpness test could find.
    const Rgb bottom = scaled(body, 0.9);
    for (int y = 0; y < height; ++y) {
      const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0;
      Rgb row{};
      for (std::size_t i = 0; i < 3; ++i) row[i] = static_cast<std::uint8_t>(std::lround(bar[i] + (bottom[i] - bar[i]) * t));
      picture.append(row);
    }
    return std::move(picture).image();
  }
  const int barHeight = std::min(kTitleBarHeight, height);
  // The title's band: as long as the title would be, centred, never wider than the bar.
  const int bandWidth = std::min(width - 16, 7 * static_cast<int>(title.size()));
  const int bandX = (width - bandWidth) / 2;
  const Rgb band = scaled(bar, 0.45);
  for (int y = 0; y < barHeight; ++y) {
    if (y >= barHeight / 2 - 5 && y < barHeight / 2 + 5) {
      picture.append(bar, bandX, bandX + bandWidth, band);
    } else {
      picture.append(bar);
    }
  }
  // The body's diagonal stripes repeat every 24 pixels along a row and shift by one per row, so
  // each row is a slice of one pattern row 24 pixels longer than the picture.
  constexpr int kStripePeriod = 24;
  const Rgb dark = scaled(body, 0.7);
  std::vector<std::uint8_t> pattern;
  pattern.reserve(static_cast<std::size_t>(width + kStripePeriod) * 4);
  for (int x = 0; x < width + kStripePeriod; ++x) appendPixel(pattern, (x / 12) % 2 == 0 ? body : dark);
  for (int y = barHeight; y < height; ++y) picture.append(pattern, y % kStripePeriod);
  return std::move(picture).image();
}

Image renderIcon(const std::string& seed) {
  constexpr int kSize = 64;
  Canvas canvas(kSize, kSize);
  const Rgb c = colourFrom(fingerprint(seed));
  canvas.fill(0, 0, kSize, kSize, c);
  canvas.fill(16, 16, kSize - 16, kSize - 16, scaled(c, 0.6));
  return std::move(canvas).image();
}

}  // namespace lumora::platform::sim
