#pragma once

#include <QColor>
#include <QWidget>

namespace lumora::app {

// The walkthrough's symbols, drawn as vector shapes so that they stay sharp at any scale.
enum class Symbol {
  dockRectangle,        // "dock.rectangle": a screen with the Dock along its bottom
  accessibility,        // "accessibility": a figure with open arms in a ring
  checkmarkCircleFill,  // "checkmark.circle.fill": a check knocked out of a disc
  recordCircleFill,     // "record.circle.fill": a record dot ringed in a disc
};

class SymbolView : public QWidget {
 public:
  SymbolView(Symbol symbol, QColor color, int size, QWidget* parent = nullptr);

  Symbol symbol() const { return symbol_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Symbol symbol_;
  QColor color_;
};

}  // namespace lumora::app
