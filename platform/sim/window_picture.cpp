#include "platform/sim/window_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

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
  Canvas canvas(width, height);
  const Rgb bar = colourFrom(number);
  const Rgb body = colourFrom(number + 0x51ED);
  if (blurry) {
    // A smooth fade from the bar's colour to the body's: no edge a sharpness test could find.
    const Rgb bottom = scaled(body, 0.9);
    for (int y = 0; y < height; ++y) {
      const double t = height > 1 ? static_cast<double>(y) / (height - 1) : 0;
      Rgb row{};
      for (std::size_t i = 0; i < 3; ++i) row[i] = static_cast<std::uint8_t>(std::lround(bar[i] + (bottom[i] - bar[i]) * t));
      canvas.fill(0, y, width, y + 1, row);
    }
    return std::move(canvas).image();
  }
  const int barHeight = std::min(kTitleBarHeight, height);
  canvas.fill(0, 0, width, barHeight, bar);
  // The title's band: as long as the title would be, centred, never wider than the bar.
  const int bandWidth = std::min(width - 16, 7 * static_cast<int>(title.size()));
  const int bandX = (width - bandWidth) / 2;
  canvas.fill(bandX, barHeight / 2 - 5, bandX + bandWidth, barHeight / 2 + 5, scaled(bar, 0.45));
  const Rgb light = body;
  const Rgb dark = scaled(body, 0.7);
  for (int y = barHeight; y < height; ++y) {
    for (int x = 0; x < width; ++x) canvas.set(x, y, ((x + y) / 12) % 2 == 0 ? light : dark);
  }
  return std::move(canvas).image();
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
