#include "app/qt/drop_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <list>
#include <vector>

#include <QPaintDevice>

namespace lumora::app {
namespace {

// An alpha plane of floats, for blurring without losing the faint edge of a wide shadow.
struct AlphaPlane {
  int width = 0;
  int height = 0;
  std::vector<float> values;

  float& at(int x, int y) { return values[index(y) * index(width) + index(x)]; }
  static std::size_t index(int i) { return static_cast<std::size_t>(i); }
};

// Three passes of a box of this radius have the variance of a Gaussian of deviation `sigma`.
int boxRadius(double sigma) {
  return std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

// One box pass along a line of `count` values `stride` apart; outside the plane is transparent.
void blurLine(float* line, int count, std::ptrdiff_t stride, int radius, std::vector<float>& scratch) {
  // scratch[i] is the sum of the first i values.
  scratch.assign(AlphaPlane::index(count) + 1, 0.0f);
  for (int i = 0; i < count; ++i) scratch[AlphaPlane::index(i) + 1] = scratch[AlphaPlane::index(i)] + line[i * stride];
  const float width = static_cast<float>(2 * radius + 1);
  for (int i = 0; i < count; ++i) {
    const int from = std::max(0, i - radius);
    const int to = std::min(count, i + radius + 1);
    line[i * stride] = (scratch[AlphaPlane::index(to)] - scratch[AlphaPlane::index(from)]) / width;
  }
}

void blur(AlphaPlane& plane, double sigma) {
  if (sigma <= 0) return;
  const int radius = boxRadius(sigma);
  std::vector<float> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < plane.height; ++y) blurLine(&plane.at(0, y), plane.width, 1, radius, scratch);
    for (int x = 0; x < plane.width; ++x) blurLine(&plane.at(x, 0), plane.height, plane.width, radius, scratch);
  }
}

// The silhouette's shadow as an image, with the padding its blur spreads into on every side.
struct BlurredShadow {
  QImage image;
  int pad = 0;
};

BlurredShadow blurredShadow(const QImage& silhouette, const ShadowStyle& style) {
  const double ratio = silhouette.devicePixelRatio();
  const double sigma = style.radius / 2 * ratio;
  const int pad = static_cast<int>(std::ceil(3 * sigma)) + 1;
  const QImage alpha = silhouette.convertToFormat(QImage::Format_Alpha8);
  AlphaPlane plane{alpha.width() + 2 * pad, alpha.height() + 2 * pad, {}};
  plane.values.assign(AlphaPlane::index(plane.width) * AlphaPlane::index(plane.height), 0.0f);
  for (int y = 0; y < alpha.height(); ++y) {
    const uchar* row = alpha.constScanLine(y);
    for (int x = 0; x < alpha.width(); ++x) plane.at(x + pad, y + pad) = row[x] / 255.0f;
  }
  blur(plane, sigma);

  QImage shadow(plane.width, plane.height, QImage::Format_ARGB32_Premultiplied);
  const QColor c = style.color.toRgb();
  for (int y = 0; y < plane.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < plane.width; ++x) {
      const double a = std::clamp(static_cast<double>(plane.at(x, y)), 0.0, 1.0) * c.alphaF();
      const auto channel = [a](double v) { return static_cast<int>(std::lround(v * a * 255)); };
      row[x] = qRgba(channel(c.redF()), channel(c.greenF()), channel(c.blueF()), channel(1.0));
    }
  }
  shadow.setDevicePixelRatio(ratio);
  return {std::move(shadow), pad};
}

void drawShadow(QPainter& painter, const BlurredShadow& shadow, QPointF topLeft, const ShadowStyle& style) {
  const double ratio = shadow.image.devicePixelRatio();
  painter.drawImage(topLeft + style.offset - QPointF(shadow.pad / ratio, shadow.pad / ratio), shadow.image);
}

// Shadows of shapes, blurred once and reused: a panel repaints its cards on every frame of a
// hover animation, and its cards share a few shapes and styles. The shapes are kept moved to their
// bounds' origin, so the same shape anywhere hits; the oldest entry goes first.
class ShapeShadowCache {
 public:
  const BlurredShadow& shadowOf(const QPainterPath& shapeAtOrigin, QSize pixels, double ratio, const ShadowStyle& style) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->ratio == ratio && it->style.color == style.color && it->style.radius == style.radius &&
          it->shape == shapeAtOrigin) {
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().shadow;
      }
    }
    QImage silhouette(pixels, QImage::Format_ARGB32_Premultiplied);
    silhouette.setDevicePixelRatio(ratio);
    silhouette.fill(Qt::transparent);
    {
      QPainter p(&silhouette);
      p.setRenderHint(QPainter::Antialiasing);
      p.fillPath(shapeAtOrigin, Qt::black);
    }
    entries_.push_front({shapeAtOrigin, ratio, style, blurredShadow(silhouette, style)});
    if (entries_.size() > kCapacity) entries_.pop_back();
    return entries_.front().shadow;
  }

 private:
  static constexpr std::size_t kCapacity = 32;
  struct Entry {
    QPainterPath shape;
    double ratio;
    ShadowStyle style;
    BlurredShadow shadow;
  };
  std::list<Entry> entries_;
};

}  // namespace

void paintShadow(QPainter& painter, const QImage& silhouette, QPointF topLeft, const ShadowStyle& style) {
  if (silhouette.isNull() || style.color.alpha() == 0) return;
  drawShadow(painter, blurredShadow(silhouette, style), topLeft, style);
}

// Views paint on the main thread only, so one cache serves them all.
void paintShadow(QPainter& painter, const QPainterPath& shape, const ShadowStyle& style) {
  const QRect bounds = shape.boundingRect().toAlignedRect();
  if (bounds.isEmpty() || style.color.alpha() == 0) return;
  const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  static ShapeShadowCache cache;
  const BlurredShadow& shadow =
      cache.shadowOf(shape.translated(-bounds.topLeft()), (QSizeF(bounds.size()) * ratio).toSize(), ratio, style);
  drawShadow(painter, shadow, bounds.topLeft(), style);
}

}  // namespace lumora::app
