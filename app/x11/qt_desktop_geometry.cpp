/*
 * Converts between top-left seam coordinates and Qt global coordinates by shifting by the primary
 * screen's top-left corner, taken as (0, 0) when there is no primary screen; with the primary at
 * (1920, 0), seam point (10, 20) is Qt point (1930, 20).
 */
#include "app/x11/qt_desktop_geometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumora::app {
namespace {

QPointF origin() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary != nullptr ? QPointF(primary->geometry().topLeft()) : QPointF();
}

}  // namespace

QPointF toQt(platform::Point topLeft) { return QPointF(topLeft.x, topLeft.y) + origin(); }

QRectF toQt(const platform::Rect& topLeft) {
  return QRectF(toQt(topLeft.origin), QSizeF(topLeft.size.width, topLeft.size.height));
}

platform::Point fromQt(QPointF global) {
  const QPointF p = global - origin();
  return {p.x(), p.y()};
}

platform::Rect fromQt(const QRectF& global) {
  return {fromQt(global.topLeft()), {global.width(), global.height()}};
}

}  // namespace lumora::app
