/*
 * Draws a text badge as a dark, slightly clear rounded capsule with a faint white outline and
 * centred white text. sizeHint and paintEvent share the font from textFont, so the hint fits the
 * painted text plus padding.
 */
#include "app/lumora/overlay_badge.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace lumora::app {

namespace {

constexpr int kPaddingX = 20;
constexpr int kPaddingY = 12;
constexpr qreal kRadius = 14;
constexpr int kTextPointSize = 15;

}  // namespace

OverlayBadge::OverlayBadge(QString text) : text_(std::move(text)) {}

QFont OverlayBadge::textFont() const {
  QFont font = this->font();
  font.setPointSize(kTextPointSize);
  font.setWeight(QFont::DemiBold);
  return font;
}

QSize OverlayBadge::sizeHint() const {
  const QFontMetrics metrics(textFont());
  // Example: text 100 px wide and 20 px high gives a hint of 140 × 44.
  return {metrics.horizontalAdvance(text_) + 2 * kPaddingX, metrics.height() + 2 * kPaddingY};
}

void OverlayBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1-pixel antialiased outline inside the widget instead of
  // clipped at its edges.
  const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath capsule;
  capsule.addRoundedRect(bounds, kRadius, kRadius);
  painter.fillPath(capsule, QColor(24, 24, 28, 215));
  painter.setPen(QPen(QColor(255, 255, 255, 70), 1));
  painter.drawPath(capsule);
  painter.setFont(textFont());
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace lumora::app
