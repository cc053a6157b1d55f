#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

namespace lumora::app {

// A soft shadow as the platform's views cast it: the silhouette of what casts it, blurred,
// coloured and moved by an offset. `radius` is the blur radius in points; the blur is a Gaussian
// of standard deviation radius / 2, which is how the platform's shadow radius reads.
struct ShadowStyle {
  QColor color;
  double radius = 0;
  QPointF offset;
};

// Paints the shadow of `silhouette` (only its alpha counts) placed with its top-left corner at
// `topLeft`, under the painter's transform. Painting the caster afterwards puts it on its shadow.
void paintShadow(QPainter& painter, const QImage& silhouette, QPointF topLeft, const ShadowStyle& style);

// The same for a filled shape.
void paintShadow(QPainter& painter, const QPainterPath& shape, const ShadowStyle& style);

}  // namespace lumora::app
