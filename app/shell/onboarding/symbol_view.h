#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QWidget>

namespace lumora::app {

// The application's symbols, drawn as vector shapes so that they stay sharp at any scale.
enum class Symbol {
  dockRectangle,              // "dock.rectangle": a screen with the Dock along its bottom
  accessibility,              // "accessibility": a figure with open arms in a ring
  checkmarkCircleFill,        // "checkmark.circle.fill": a check knocked out of a disc
  recordCircleFill,           // "record.circle.fill": a record dot ringed in a disc
  exclamationmarkCircleFill,  // "exclamationmark.circle.fill": an exclamation mark knocked out of a disc
};

// Draws `symbol` filling the square `box`.
void paintSymbol(QPainter& painter, Symbol symbol, const QColor& color, const QRectF& box);

class SymbolView : public QWidget {
 public:
  SymbolView(Symbol symbol, QColor color, int size, QWidget* parent = nullptr);

  Symbol symbol() const { return symbol_; }
  void setSymbol(Symbol symbol, QColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Symbol symbol_;
  QColor color_;
};

}  // namespace lumora::app
