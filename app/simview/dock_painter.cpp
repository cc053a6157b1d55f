/*
 * Draws the dock onto a QPainter from a DockView. paintDock saves the painter, paints the
 * translucent strip at the dock frame, then paints each item in list order according to its kind.
 * A second pass paints the badges, and then the painter is restored. The helpers share only the
 * painter, so each one sets its own pen and brush before drawing, because whatever the previous
 * helper left would otherwise carry over. The trash, folder and file shapes are laid out in
 * fractions of the frame's width alone, on both axes.
 */
#include "app/simview/dock_painter.h"

#include <algorithm>

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

#include "app/simview/application_icon.h"

namespace lumora::app {
namespace {

using platform::sim::DockEdge;
using platform::sim::DockItemView;

// Corner radius of the strip's outer outline; the inner highlight uses one less.
constexpr double kStripRadius = 16;
constexpr double kRunningMarkRadius = 2;
constexpr double kBadgeHeight = 20;
// The badge's right edge sits this far right of the icon's right edge, and its top this far above
// the icon's top.
constexpr double kBadgeOverhang = 3;  // how far the badge reaches past the icon's corner
const QColor kBadgeRed(255, 59, 48);

// platform::Rect keeps an origin and a size, so its minimum corner plus the width and height give
// the equivalent QRectF.
QRectF toQt(const platform::Rect& r) { return {r.minX(), r.minY(), r.size.width, r.size.height}; }

void paintStrip(QPainter& painter, const QRectF& strip) {
  // The strip is inset one pixel so the stroke, which is centred on the path, stays inside the
  // dock frame.
  const QRectF body = strip.adjusted(1, 1, -1, -1);
  painter.setPen(QPen(QColor(0, 0, 0, 35), 1));
  painter.setBrush(QColor(255, 255, 255, 80));
  painter.drawRoundedRect(body, kStripRadius, kStripRadius);
  painter.setPen(QPen(QColor(255, 255, 255, 110), 1));
  painter.setBrush(Qt::NoBrush);
  // A lighter ring one pixel further in, with its radius reduced by one, so its corners follow the
  // outer outline.
  painter.drawRoundedRect(body.adjusted(1, 1, -1, -1), kStripRadius - 1, kStripRadius - 1);
}

// The gap between the icon and the screen edge, where the running mark sits.
QPointF runningMarkCentre(const QRectF& icon, const QRectF& strip, DockEdge edge) {
  switch (edge) {
    // Example: with the icon's bottom at 90 and the strip's bottom at 100, the mark's centre is at
    // y 95, centred under the icon.
    case DockEdge::bottom: return {icon.center().x(), (icon.bottom() + strip.bottom()) / 2};
    case DockEdge::left: return {(strip.left() + icon.left()) / 2, icon.center().y()};
    case DockEdge::right: return {(icon.right() + strip.right()) / 2, icon.center().y()};
  }
  // Reached only when the edge holds none of the three handled values.
  return icon.center();
}

void paintRunningMark(QPainter& painter, QPointF centre) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(25, 25, 25, 210));
  painter.drawEllipse(centre, kRunningMarkRadius, kRunningMarkRadius);
}

void paintBadge(QPainter& painter, const QRectF& icon, const QString& text) {
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  // The painter's font is changed and not reset here; paintDock's save and restore undo it.
  painter.setFont(font);
  // The width is never less than the height, so short text gives a circle. A 6-pixel advance gives
  // 18, which is raised to 20; a 20-pixel advance gives a 32-wide pill.
  const double width = std::max(kBadgeHeight, QFontMetricsF(font).horizontalAdvance(text) + 12);
  const QRectF pill(icon.right() + kBadgeOverhang - width, icon.top() - kBadgeOverhang, width, kBadgeHeight);
  painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  painter.setBrush(kBadgeRed);
  // A radius of half the height makes both ends full semicircles.
  painter.drawRoundedRect(pill, kBadgeHeight / 2, kBadgeHeight / 2);
  painter.setPen(Qt::white);
  painter.drawText(pill, Qt::AlignCenter, text);
}

void paintSeparator(QPainter& painter, const QRectF& frame, DockEdge edge) {
  painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
  // Each end of the line is pulled in by 12% of the frame width; a 50-wide frame loses 6 at each
  // end.
  const double inset = frame.width() * 0.12;
  // On a bottom dock the items run across, so the line is vertical; on the side docks it is
  // horizontal.
  if (edge == DockEdge::bottom) {
    painter.drawLine(QPointF(frame.center().x(), frame.top() + inset), QPointF(frame.center().x(), frame.bottom() - inset));
  } else {
    painter.drawLine(QPointF(frame.left() + inset, frame.center().y()), QPointF(frame.right() - inset, frame.center().y()));
  }
}

void paintTrash(QPainter& painter, const QRectF& f) {
  // Every coordinate below is a fraction of s measured from the frame's top-left. With s at 50,
  // the body's top edge lies at y 14.5.
  const double s = f.width();
  const QPointF o = f.topLeft();
  QPainterPath body;
  body.moveTo(o + QPointF(0.22 * s, 0.29 * s));
  body.lineTo(o + QPointF(0.78 * s, 0.29 * s));
  body.lineTo(o + QPointF(0.72 * s, 0.92 * s));
  body.lineTo(o + QPointF(0.28 * s, 0.92 * s));
  body.closeSubpath();
  QLinearGradient glass(o + QPointF(0.22 * s, 0), o + QPointF(0.78 * s, 0));
  glass.setColorAt(0, QColor(232, 236, 240, 235));
  glass.setColorAt(0.5, QColor(250, 251, 252, 240));
  glass.setColorAt(1, QColor(214, 219, 225, 235));
  painter.setPen(QPen(QColor(110, 118, 128), 1));
  painter.setBrush(glass);
  painter.drawPath(body);
  painter.setPen(QPen(QColor(150, 158, 168), 1));
  // The three ribs converge toward the bottom: a rib starting at 0.36 ends at 0.5 + (0.36 - 0.5) ×
  // 0.85 = 0.381.
  for (double x : {0.36, 0.5, 0.64}) {
    painter.drawLine(o + QPointF(x * s, 0.36 * s), o + QPointF((0.5 + (x - 0.5) * 0.85) * s, 0.86 * s));
  }
  painter.setPen(QPen(QColor(110, 118, 128), 1));
  painter.setBrush(QColor(240, 242, 245));
  // The lid is drawn after the body and the ribs, so it covers the body's top edge; the small
  // handle above it is outlined only.
  painter.drawRoundedRect(QRectF(o + QPointF(0.17 * s, 0.19 * s), QSizeF(0.66 * s, 0.09 * s)), 2, 2);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(o + QPointF(0.41 * s, 0.12 * s), QSizeF(0.18 * s, 0.07 * s)), 2, 2);
}

void paintFolder(QPainter& painter, const QRectF& f) {
  const double s = f.width();
  const QPointF o = f.topLeft();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(62, 140, 215));
  // The tab is drawn first, so the body, which starts at 0.28, covers the lower part of the tab's
  // span from 0.2 to 0.4.
  painter.drawRoundedRect(QRectF(o + QPointF(0.08 * s, 0.2 * s), QSizeF(0.38 * s, 0.2 * s)), 3, 3);
  QLinearGradient fill(o + QPointF(0, 0.28 * s), o + QPointF(0, 0.84 * s));
  fill.setColorAt(0, QColor(120, 196, 250));
  fill.setColorAt(1, QColor(70, 156, 232));
  painter.setPen(QPen(QColor(50, 120, 190), 0.5));
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(o + QPointF(0.08 * s, 0.28 * s), QSizeF(0.84 * s, 0.56 * s)), 4, 4);
}

void paintFile(QPainter& painter, const QRectF& f) {
  const double s = f.width();
  const QPointF o = f.topLeft();
  // The top-right corner is cut diagonally: the outline runs from (0.6s, 0.1s) to (0.8s, 0.3s).
  const double fold = 0.2 * s;
  QPainterPath page;
  page.moveTo(o + QPointF(0.2 * s, 0.1 * s));
  page.lineTo(o + QPointF(0.8 * s - fold, 0.1 * s));
  page.lineTo(o + QPointF(0.8 * s, 0.1 * s + fold));
  page.lineTo(o + QPointF(0.8 * s, 0.9 * s));
  page.lineTo(o + QPointF(0.2 * s, 0.9 * s));
  page.closeSubpath();
  painter.setPen(QPen(QColor(150, 150, 150), 0.75));
  painter.setBrush(QColor(252, 252, 252));
  painter.drawPath(page);
  painter.setPen(QPen(QColor(200, 200, 205), 1));
  // Five text lines, from 0.42s down to 0.78s, spaced 0.09s apart.
  for (int line = 0; line < 5; ++line) {
    const double y = 0.42 * s + line * 0.09 * s;
    painter.drawLine(o + QPointF(0.3 * s, y), o + QPointF(0.7 * s, y));
  }
}

void paintItem(QPainter& painter, const DockItemView& item, const QRectF& strip, DockEdge edge) {
  const QRectF frame = toQt(item.frame);
  switch (item.kind) {
    case DockItemView::Kind::application:
      // An item with no bundle ID is passed an empty string.
      paintApplicationIcon(painter, frame, item.bundleID.value_or(""), item.title, item.icon);
      // Only application items get a running mark; the strip and the edge are needed to place it
      // in the gap toward the screen edge.
      if (item.running) paintRunningMark(painter, runningMarkCentre(frame, strip, edge));
      break;
    case DockItemView::Kind::folder: paintFolder(painter, frame); break;
    case DockItemView::Kind::file: paintFile(painter, frame); break;
    case DockItemView::Kind::separator: paintSeparator(painter, frame, edge); break;
    case DockItemView::Kind::trash: paintTrash(painter, frame); break;
  }
}

}  // namespace

void paintDock(QPainter& painter, const platform::sim::DockView& dock) {
  // Saving here keeps the pens, brushes and font set by the helpers from reaching the caller.
  painter.save();
  const QRectF strip = toQt(dock.frame);
  paintStrip(painter, strip);
  for (const auto& item : dock.items) paintItem(painter, item, strip, dock.edge);
  // Badges last: one reaches past its icon's corner over the next icon.
  for (const auto& item : dock.items) {
    if (item.badge) paintBadge(painter, toQt(item.frame), QString::fromStdString(*item.badge));
  }
  painter.restore();
}

}  // namespace lumora::app
