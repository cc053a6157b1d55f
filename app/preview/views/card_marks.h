#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "app/preview/views/panel_style.h"

namespace lumora::app {

// The application's icon prepared for a card or the header: `side` points square, sharp on
// displays of up to two pixels per point; null for a null icon.
QImage preparedIcon(const QImage& icon, int side);

// What a card shows of a minimized window while it has no image of it: a dark veil over the whole
// area with the application's icon and the label "Minimized". Painted by the card, so that it
// takes part in the card's hover scale.
class MinimizedPlaceholder {
 public:
  // `icon` as preparedIcon(…, kPlaceholderIconSide) made it; null: no icon.
  explicit MinimizedPlaceholder(QImage icon) : icon_(std::move(icon)) {}
  void paint(QPainter& painter, const QRectF& area, const PanelColors& colors) const;

 private:
  QImage icon_;
};

// The same for a window on another Space: a blue tint and the label "Another Space".
class AnotherSpacePlaceholder {
 public:
  explicit AnotherSpacePlaceholder(QImage icon) : icon_(std::move(icon)) {}
  void paint(QPainter& painter, const QRectF& area, const PanelColors& colors) const;

 private:
  QImage icon_;
};

inline constexpr int kPlaceholderIconSide = 48;

// The mark on the image of a minimized window: inward arrows and "Minimized" in white on a dark
// capsule.
class MinimizedBadge {
 public:
  static QSizeF size();
  static void paint(QPainter& painter, QPointF topLeft);
};

}  // namespace lumora::app
