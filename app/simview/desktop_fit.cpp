/*
 * Computes the box around all displays and the scale that fits it into a widget area. toArea and
 * toGlobal use the same origin and scale, so each undoes the other.
 */
#include "app/simview/desktop_fit.h"

#include <algorithm>

namespace lumora::app {

platform::Rect desktopBounds(const std::vector<platform::sim::DisplaySpec>& displays) {
  // With no displays, the result is a default-constructed Rect.
  if (displays.empty()) return {};
  double minX = displays.front().frame.minX();
  double minY = displays.front().frame.minY();
  double maxX = displays.front().frame.maxX();
  double maxY = displays.front().frame.maxY();
  for (const auto& display : displays) {
    minX = std::min(minX, display.frame.minX());
    minY = std::min(minY, display.frame.minY());
    maxX = std::max(maxX, display.frame.maxX());
    maxY = std::max(maxY, display.frame.maxY());
  }
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

DesktopFit::DesktopFit(const platform::Rect& bounds, const QSizeF& area) : bounds_(bounds) {
  if (bounds.isEmpty() || area.isEmpty()) return;
  // The smaller ratio wins, capped at 1. For example, 800 × 500 into 400 × 600 gives min(1, 0.5,
  // 1.2) = 0.5. An empty box or area keeps the scale at 1, so toGlobal never divides by zero.
  scale_ = std::min({1.0, area.width() / bounds.size.width, area.height() / bounds.size.height});
}

QTransform DesktopFit::toArea() const {
  return QTransform::fromScale(scale_, scale_).translate(-bounds_.minX(), -bounds_.minY());
}

platform::Point DesktopFit::toGlobal(const QPointF& inArea) const {
  return {bounds_.minX() + inArea.x() / scale_, bounds_.minY() + inArea.y() / scale_};
}

}  // namespace lumora::app
