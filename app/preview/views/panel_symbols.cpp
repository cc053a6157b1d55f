#include "app/preview/views/panel_symbols.h"

#include <QPainterPath>

namespace lumora::app {
namespace {

// Symbols fill about three quarters of the point size, like the font's capitals.
constexpr double kSideOfPointSize = 0.78;
// Arrowheads reach this far along each arm, as a fraction of the side.
constexpr double kHeadArm = 0.4;
// Inward arrows stop this far short of the middle, as a fraction of the side.
constexpr double kInwardGap = 0.1;

double strokeOfPointSize(SymbolWeight weight) {
  switch (weight) {
    case SymbolWeight::semibold: return 0.105;
    case SymbolWeight::bold: return 0.125;
    case SymbolWeight::heavy: return 0.16;
  }
  return 0.125;
}

// An arrow from `tail` to `tip` with its head's two arms along the axes, `arm` long, pointing
// back towards `tail`.
void addArrow(QPainterPath& path, QPointF tail, QPointF tip, double arm) {
  const double dx = tip.x() > tail.x() ? -arm : arm;
  const double dy = tip.y() > tail.y() ? -arm : arm;
  path.moveTo(tail);
  path.lineTo(tip);
  path.moveTo(tip.x() + dx, tip.y());
  path.lineTo(tip);
  path.lineTo(tip.x(), tip.y() + dy);
}

}  // namespace

double panelSymbolSide(double pointSize) { return pointSize * kSideOfPointSize; }

void drawPanelSymbol(QPainter& painter, PanelSymbol symbol, QPointF centre, double pointSize, SymbolWeight weight,
                     const QColor& color) {
  const double side = panelSymbolSide(pointSize);
  const double stroke = pointSize * strokeOfPointSize(weight);
  const double h = side / 2 - stroke / 2;  // the round caps end on the square's edge
  const double arm = side * kHeadArm;
  QPainterPath path;
  switch (symbol) {
    case PanelSymbol::xmark:
      path.moveTo(-h, -h);
      path.lineTo(h, h);
      path.moveTo(-h, h);
      path.lineTo(h, -h);
      break;
    case PanelSymbol::plus:
      path.moveTo(0, -h);
      path.lineTo(0, h);
      [[fallthrough]];
    case PanelSymbol::minus:
      path.moveTo(-h, 0);
      path.lineTo(h, 0);
      break;
    case PanelSymbol::arrowUpLeftAndArrowDownRight: {
      const double g = side * kInwardGap;
      addArrow(path, {-g, -g}, {-h, -h}, arm);
      addArrow(path, {g, g}, {h, h}, arm);
      break;
    }
    case PanelSymbol::arrowDownRightAndArrowUpLeft: {
      const double g = side * kInwardGap;
      addArrow(path, {-h, -h}, {-g, -g}, arm);
      addArrow(path, {h, h}, {g, g}, arm);
      break;
    }
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(centre);
  painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

}  // namespace lumora::app
