#pragma once

#include <vector>

#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include "platform/geometry.h"
#include "platform/sim/sim_desktop.h"

namespace lumora::app {

// The box around every display, top-left global coordinates.
platform::Rect desktopBounds(const std::vector<platform::sim::DisplaySpec>& displays);

// How the desktop lies in an area of the widget: the box's top-left corner at the area's origin,
// one point to one unit, scaled down (never up, keeping the aspect) when the area is smaller.
class DesktopFit {
 public:
  DesktopFit(const platform::Rect& bounds, const QSizeF& area);

  double scale() const { return scale_; }
  // From top-left global points to the area.
  QTransform toArea() const;
  platform::Point toGlobal(const QPointF& inArea) const;

 private:
  platform::Rect bounds_;
  double scale_ = 1;
};

}  // namespace lumora::app
