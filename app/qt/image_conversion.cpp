#include "app/qt/image_conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumora::app {

namespace {

// A QImage over the image's own pixels, valid while the image lives; null when it cannot be read.
QImage viewOf(const platform::Image& image) {
  if (!image || image->width <= 0 || image->height <= 0) return {};
  const std::size_t expected =
      static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
  if (image->rgba.size() != expected) return {};
  return QImage(image->rgba.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
}

// Where a result pixel samples the source along one axis: up to kSamplesPerAxis points spread
// evenly over the source pixels it covers (every one of them when it covers no more).
constexpr int kSamplesPerAxis = 4;

struct AxisSamples {
  std::vector<int> positions;  // kSamplesPerAxis slots per result pixel
  std::vector<int> counts;     // how many slots of each are used
};

AxisSamples axisSamples(int count, int from) {
  AxisSamples samples;
  samples.positions.resize(static_cast<std::size_t>(count) * kSamplesPerAxis);
  samples.counts.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto start = static_cast<long long>(i) * from / count;
    const auto end = static_cast<long long>(i + 1) * from / count;
    const auto covered = std::max<long long>(1, end - start);
    const auto n = static_cast<int>(std::min<long long>(kSamplesPerAxis, covered));
    samples.counts[static_cast<std::size_t>(i)] = n;
    for (int k = 0; k < n; ++k) {
      samples.positions[static_cast<std::size_t>(i * kSamplesPerAxis + k)] =
          static_cast<int>(start + (2 * k + 1) * covered / (2 * n));
    }
  }
  return samples;
}

// Each result pixel is the alpha-weighted average of an even grid of samples over the source
// pixels it covers: a box filter that reads a few points of a large capture instead of all of it.
QImage averagedDown(const platform::ImageData& source, QSize pixels) {
  const AxisSamples xs = axisSamples(pixels.width(), source.width);
  const AxisSamples ys = axisSamples(pixels.height(), source.height);
  // The raster paint engine's own format: drawn as it is, with no conversion on every paint.
  QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
  const auto index = [](int i) { return static_cast<std::size_t>(i); };
  for (int y = 0; y < pixels.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      std::uint64_t r = 0, g = 0, b = 0, a = 0;
      for (int ky = 0; ky < ys.counts[index(y)]; ++ky) {
        const std::size_t row = index(ys.positions[index(y * kSamplesPerAxis + ky)]) * index(source.width);
        for (int kx = 0; kx < xs.counts[index(x)]; ++kx) {
          const std::uint8_t* in = source.rgba.data() + (row + index(xs.positions[index(x * kSamplesPerAxis + kx)])) * 4;
          r += static_cast<std::uint64_t>(in[0] * in[3]);
          g += static_cast<std::uint64_t>(in[1] * in[3]);
          b += static_cast<std::uint64_t>(in[2] * in[3]);
          a += in[3];
        }
      }
      const auto count = static_cast<std::uint64_t>(xs.counts[index(x)] * ys.counts[index(y)]);
      const std::uint64_t scale = count * 255;
      out[x] = qRgba(static_cast<int>((r + scale / 2) / scale), static_cast<int>((g + scale / 2) / scale),
                     static_cast<int>((b + scale / 2) / scale), static_cast<int>((a + count / 2) / count));
    }
  }
  return result;
}

}  // namespace

QImage toQImage(const platform::Image& image) { return viewOf(image).copy(); }

QImage sharedQImage(const platform::Image& image) {
  const QImage view = viewOf(image);
  if (view.isNull()) return {};
  const auto release = [](void* held) { delete static_cast<platform::Image*>(held); };
  return QImage(view.constBits(), view.width(), view.height(), view.bytesPerLine(), view.format(), release,
                new platform::Image(image));
}

QImage scaledImage(const platform::Image& image, QSize pixels) {
  const QImage view = viewOf(image);
  if (view.isNull() || pixels.isEmpty()) return {};
  if (pixels.width() <= image->width && pixels.height() <= image->height) return averagedDown(*image, pixels);
  return view.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

platform::Image fromQImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  auto data = std::make_shared<platform::ImageData>();
  data->width = rgba.width();
  data->height = rgba.height();
  const auto rowBytes = static_cast<std::size_t>(rgba.width()) * 4;
  data->rgba.resize(rowBytes * static_cast<std::size_t>(rgba.height()));
  for (int y = 0; y < rgba.height(); ++y) {
    std::memcpy(data->rgba.data() + rowBytes * static_cast<std::size_t>(y), rgba.constScanLine(y), rowBytes);
  }
  return data;
}

}  // namespace lumora::app
