#pragma once

#include <QPointF>
#include <QRectF>

#include "platform/geometry.h"

namespace lumora::app {

// Between the seam's top-left global coordinates (points from the primary screen's top-left
// corner) and Qt's global coordinates on the real desktop (device-independent pixels from the
// virtual screen's corner). The backend's points are Qt's units, so only the origin moves.
QPointF toQt(platform::Point topLeft);
QRectF toQt(const platform::Rect& topLeft);
platform::Point fromQt(QPointF global);
platform::Rect fromQt(const QRectF& global);

}  // namespace lumora::app
