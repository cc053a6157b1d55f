#include "packaging/application_icon.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

namespace lumora::packaging {
namespace {

// The drawing is made in a 128 × 128 box scaled to the icon.
constexpr double kBox = 128;
const QColor kTileTop(0x4d, 0x9a, 0xff);
const QColor kTileBottom(0x1f, 0x5e, 0xe0);
const QColor kInk(Qt::white);

void paintTile(QPainter& painter) {
  QLinearGradient gradient(0, 6, 0, 122);
  gradient.setColorAt(0, kTileTop);
  gradient.setColorAt(1, kTileBottom);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawRoundedRect(QRectF(6, 6, 116, 116), 26, 26);
}

// The screen and its Dock; the stroke grows as the icon shrinks so that it stays a clear line. The
// Dock's middle icon is the one the pointer rests on.
void paintScreenWithDock(QPainter& painter, double stroke, bool dockIcons) {
  painter.setPen(QPen(kInk, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(22, 28, 84, 70), 12, 12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kInk);
  painter.drawRoundedRect(QRectF(36, 80, 56, 11), 4, 4);
  if (!dockIcons) return;
  for (const double x : {44.0, 60.0, 76.0}) {
    painter.setBrush(x == 60 ? kTileTop : kTileBottom);
    painter.drawRoundedRect(QRectF(x, 83, 8, 5), 1.5, 1.5);
  }
}

// The preview panel over the Dock's middle icon, pointing at it, with two window thumbnails.
void paintPreviewPanel(QPainter& painter, bool thumbnails) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(kInk);
  painter.drawRoundedRect(QRectF(37, 38, 54, 29), 6, 6);
  const QPointF notch[] = {{58, 66}, {70, 66}, {64, 73}};
  painter.drawPolygon(notch, 3);
  if (!thumbnails) return;
  for (const double x : {41.0, 65.0}) {
    const QRectF window(x, 42, 22, 21);
    painter.setBrush(kTileTop);
    painter.drawRoundedRect(window, 3, 3);
    painter.setBrush(kTileBottom);
    painter.drawRoundedRect(QRectF(window.x(), window.y(), window.width(), 6), 3, 3);
    painter.drawRect(QRectF(window.x(), window.y() + 3, window.width(), 3));
  }
}

}  // namespace

QImage applicationIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / kBox, size / kBox);
  paintTile(painter);
  paintScreenWithDock(painter, size < 32 ? 10 : 6, size >= 48);
  if (size >= 32) paintPreviewPanel(painter, size >= 48);
  return image;
}

}  // namespace lumora::packaging
