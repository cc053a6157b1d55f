#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>

namespace lumora::app {

// The system symbols the panel's views show, drawn as vector strokes.
enum class PanelSymbol {
  xmark,                          // "xmark"
  minus,                          // "minus"
  plus,                           // "plus"
  arrowUpLeftAndArrowDownRight,   // "arrow.up.left.and.arrow.down.right": two arrows pointing out
  arrowDownRightAndArrowUpLeft,   // "arrow.down.right.and.arrow.up.left": two arrows pointing in
};

enum class SymbolWeight { semibold, bold, heavy };

// The side of the square a symbol fills when set at `pointSize`, as a font's glyph would.
double panelSymbolSide(double pointSize);

// Draws `symbol` at `pointSize` and `weight`, centred on `centre`.
void drawPanelSymbol(QPainter& painter, PanelSymbol symbol, QPointF centre, double pointSize, SymbolWeight weight,
                     const QColor& color);

}  // namespace lumora::app
