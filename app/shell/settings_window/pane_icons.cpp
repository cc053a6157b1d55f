/*
 * Paints the settings toolbar's pane symbols as vector icons. Each symbol is drawn in a 100 × 100
 * box. PaneIconEngine scales that box to the largest square centered in the requested rect, picks
 * the colour from the icon's state and mode, and dispatches to the symbol's drawing function.
 * paneIcon hands a new engine to QIcon, which takes ownership of it; clone lets QIcon copy the
 * engine along with its symbol.
 */
#include "app/shell/settings_window/pane_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/shell/onboarding/symbol_view.h"
#include "app/shell/settings_window/settings_style.h"

namespace lumora::app {
namespace {

// Drawn in a 100 × 100 box with the strokes of the walkthrough's symbols.
constexpr double kBox = 100;
// Stroke width in box units; it scales with the icon, so a 20-pixel icon strokes at 1.4 pixels.
constexpr double kStroke = 7;

// Round caps and joins soften the ends and corners of the outlined symbols.
QPen outlinePen(const QColor& color) { return QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// The gear's outline in the 100-unit box, worked out once: the toolbar paints it on every repaint.
QPainterPath gearOutline() {
  // Eight teeth, spaced 45° apart by the rotation below.
  constexpr int kTeeth = 8;
  constexpr QPointF kCenter(50, 50);
  QPainterPath gear;
  // The solid wheel has radius 33 around the box's center.
  gear.addEllipse(kCenter, 33, 33);
  for (int i = 0; i < kTeeth; ++i) {
    QPainterPath tooth;
    // Each tooth spans 46 to 24 units above the center, so it reaches to 4 units inside the box's
    // top edge and sinks 9 units into the wheel, which keeps the union in one piece.
    tooth.addRoundedRect(QRectF(-7.5, -46, 15, 22), 3.5, 3.5);
    QTransform turn;
    turn.translate(kCenter.x(), kCenter.y());
    turn.rotate(360.0 * i / kTeeth);
    gear = gear.united(turn.map(tooth));
  }
  QPainterPath hole;
  hole.addEllipse(kCenter, 13, 13);
  // Cutting a hole of radius 13 leaves a ring 20 units wide under the teeth.
  return gear.subtracted(hole);
}

void drawGearshape(QPainter& painter, const QColor& color) {
  // Built on the first call and reused for every later paint.
  static const QPainterPath kGear = gearOutline();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(kGear);
}

void drawRectangleOnRectangle(QPainter& painter, const QColor& color) {
  const QRectF front(8, 34, 62, 48);
  const QRectF back(30, 16, 62, 48);
  painter.setPen(outlinePen(color));
  painter.setBrush(Qt::NoBrush);
  // The back rectangle shows only where the front one (with a gap around it) does not cover it.
  QPainterPath visible;
  visible.addRect(QRectF(0, 0, kBox, kBox));
  QPainterPath covered;
  // Growing the front rectangle by 7 on every side, the stroke's width, leaves a visible gap
  // between the two outlines.
  covered.addRoundedRect(front.adjusted(-7, -7, 7, 7), 14, 14);
  painter.save();
  // Only the clipped back outline is drawn; restore lifts the clip before the front outline, which
  // is drawn whole.
  painter.setClipPath(visible.subtracted(covered));
  painter.drawRoundedRect(back, 9, 9);
  painter.restore();
  painter.drawRoundedRect(front, 9, 9);
}

void drawLockShield(QPainter& painter, const QColor& color) {
  QPainterPath shield;
  shield.moveTo(50, 6);
  shield.cubicTo(62, 13, 75, 16, 88, 17);
  shield.cubicTo(88, 55, 76, 80, 50, 94);
  shield.cubicTo(24, 80, 12, 55, 12, 17);
  shield.cubicTo(25, 16, 38, 13, 50, 6);
  painter.setPen(outlinePen(color));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shield);
  // The padlock: its shackle over a solid body.
  painter.setPen(QPen(color, 6, Qt::SolidLine, Qt::FlatCap));
  // Angles are in sixteenths of a degree, so 0 to 180 × 16 draws the upper half of the ellipse.
  // Its ends, at y 41, meet the two legs drawn below.
  painter.drawArc(QRectF(40, 30, 20, 22), 0, 180 * 16);
  painter.drawLine(QPointF(40, 41), QPointF(40, 50));
  // The legs run from y 41 to 50, reaching into the body that starts at y 48, so the shackle joins
  // it without a gap.
  painter.drawLine(QPointF(60, 41), QPointF(60, 50));
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(33, 48, 34, 25), 4, 4);
}

void drawMacwindow(QPainter& painter, const QColor& color) {
  const QRectF window(8, 14, 84, 72);
  painter.setPen(outlinePen(color));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(window, 11, 11);
  // The title bar's line sits at y 34, 20 units below the window's top.
  painter.drawLine(QPointF(window.left(), 34), QPointF(window.right(), 34));
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // Three dots at x 21, 31 and 41, at y 24, halfway between the top edge and the title bar's line.
  for (int i = 0; i < 3; ++i) painter.drawEllipse(QPointF(21 + 10.0 * i, 24), 3.5, 3.5);
}

void drawPaneSymbol(QPainter& painter, PaneSymbol symbol, const QColor& color) {
  switch (symbol) {
    case PaneSymbol::gearshape:
      drawGearshape(painter, color);
      break;
    case PaneSymbol::rectangleOnRectangle:
      drawRectangleOnRectangle(painter, color);
      break;
    case PaneSymbol::dockRectangle:
      // This symbol comes from the walkthrough's painter, given the whole box.
      paintSymbol(painter, Symbol::dockRectangle, color, QRectF(0, 0, kBox, kBox));
      break;
    case PaneSymbol::lockShield:
      drawLockShield(painter, color);
      break;
    case PaneSymbol::macwindow:
      drawMacwindow(painter, color);
      break;
  }
}

class PaneIconEngine final : public QIconEngine {
 public:
  explicit PaneIconEngine(PaneSymbol symbol) : symbol_(symbol) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // A checked item is drawn in the accent colour; a disabled one at 35% opacity of whichever
    // colour applies.
    QColor color = state == QIcon::On ? settings_style::kAccent : settings_style::kIcon;
    if (mode == QIcon::Disabled) color.setAlphaF(0.35f);
    const double side = std::min(rect.width(), rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // For a 32 × 24 rect, side is 24: the origin moves to (4, 0) and the scale is 0.24, so the
    // 100-unit box fills a centered 24-pixel square.
    painter->translate(QRectF(rect).center() - QPointF(side / 2, side / 2));
    painter->scale(side / kBox, side / kBox);
    drawPaneSymbol(*painter, symbol_, color);
    painter->restore();
  }

  // The base class paints over an uncleared pixmap.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    // Filling with transparency first keeps the symbol's surroundings see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new PaneIconEngine(symbol_); }

 private:
  PaneSymbol symbol_;
};

}  // namespace

QIcon paneIcon(PaneSymbol symbol) { return QIcon(new PaneIconEngine(symbol)); }

}  // namespace lumora::app
