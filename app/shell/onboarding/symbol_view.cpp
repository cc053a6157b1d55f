/*
 * Draws the walkthrough's symbols with QPainter and shows one of them in a fixed-size widget.
 * paintSymbol saves the painter, maps a 100-unit square onto the target box, and hands off to one
 * drawing function per Symbol value. Each drawing function uses coordinates inside that square.
 * restore() then returns the caller's painter to its earlier state. SymbolView stores a symbol and
 * a colour and paints them through paintSymbol over its whole rect.
 */
#include "app/shell/onboarding/symbol_view.h"

#include <QPainter>
#include <QPainterPath>

namespace lumora::app {
namespace {

// Every symbol is drawn in a 100 × 100 box scaled to the widget.
constexpr double kBox = 100;
// Stroke width in box units, so it scales with the widget: at 72 px it is 7 × 0.72 ≈ 5 px.
constexpr double kStroke = 7;

// The screen outline is stroked and the Dock bar is filled, so pen and brush are swapped between
// the two shapes.
void drawDockRectangle(QPainter& painter, const QColor& color) {
  painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(8, 16, 84, 68), 12, 12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(24, 62, 52, 12), 4, 4);
}

// The ring, head and limbs are drawn separately. The ring is stroked without round caps, and the
// head is a filled dot. The limbs share one path with round caps so that every end is rounded.
void drawAccessibility(QPainter& painter, const QColor& color) {
  painter.setPen(QPen(color, kStroke));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QRectF(6, 6, 88, 88));
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QPointF(50, 27), 7.5, 7.5);
  QPainterPath figure;
  figure.moveTo(24, 40);  // arms
  figure.lineTo(76, 40);
  figure.moveTo(50, 42);  // body
  figure.lineTo(50, 60);
  figure.moveTo(50, 60);  // legs
  figure.lineTo(38, 79);
  figure.moveTo(50, 60);
  figure.lineTo(62, 79);
  painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(figure);
}

// Inset by 4 units on every side, so the disc spans 4 to 96.
void drawFilledDisc(QPainter& painter, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(QRectF(4, 4, 92, 92));
}

// The white check is stroked after the disc, so it covers it.
void drawCheckmarkCircleFill(QPainter& painter, const QColor& color) {
  drawFilledDisc(painter, color);
  QPainterPath check;
  check.moveTo(29, 52);
  check.lineTo(44, 66);
  check.lineTo(71, 35);
  painter.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(check);
}

// The pen is still off from drawFilledDisc. A white disc of radius 30 under a coloured one of
// radius 21 leaves a white ring 9 units wide.
void drawRecordCircleFill(QPainter& painter, const QColor& color) {
  drawFilledDisc(painter, color);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(50, 50), 30, 30);
  painter.setBrush(color);
  painter.drawEllipse(QPointF(50, 50), 21, 21);
}

// The white stem is stroked with round caps and the dot is filled below it, with the pen turned
// off.
void drawExclamationmarkCircleFill(QPainter& painter, const QColor& color) {
  drawFilledDisc(painter, color);
  painter.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(50, 26), QPointF(50, 56));
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(50, 73), 6, 6);
}

}  // namespace

// Each axis is scaled on its own, so a non-square box stretches the symbol. Example: a 72 × 72 box
// at (10, 20) scales by 0.72, so the centre point (50, 50) lands at (46, 56).
void paintSymbol(QPainter& painter, Symbol symbol, const QColor& color, const QRectF& box) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  painter.scale(box.width() / kBox, box.height() / kBox);
  switch (symbol) {
    case Symbol::dockRectangle:
      drawDockRectangle(painter, color);
      break;
    case Symbol::accessibility:
      drawAccessibility(painter, color);
      break;
    case Symbol::checkmarkCircleFill:
      drawCheckmarkCircleFill(painter, color);
      break;
    case Symbol::recordCircleFill:
      drawRecordCircleFill(painter, color);
      break;
    case Symbol::exclamationmarkCircleFill:
      drawExclamationmarkCircleFill(painter, color);
      break;
  }
  painter.restore();
}

// A fixed size means layouts never resize the view, so the symbol is always drawn at size × size.
SymbolView::SymbolView(Symbol symbol, QColor color, int size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), color_(color) {
  setFixedSize(size, size);
}

void SymbolView::setSymbol(Symbol symbol, QColor color) {
  // Repaints only when the symbol or the colour actually changes.
  if (symbol == symbol_ && color == color_) return;
  symbol_ = symbol;
  color_ = color;
  update();
}

// rect() starts at (0, 0) in widget coordinates, so the symbol fills the whole view.
void SymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintSymbol(painter, symbol_, color_, rect());
}

}  // namespace lumora::app
