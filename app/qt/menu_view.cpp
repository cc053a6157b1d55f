/*
 * Draws a menu as a fixed-size panel and tracks the pointer to highlight and choose its rows. The
 * constructor sizes the widget once, and row positions are found again on each call by adding up
 * the heights of the rows above. Pointer moves update the highlighted row, and a release over an
 * enabled row reports its index through onChoose.
 */
#include "app/qt/menu_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace lumora::app {
namespace {

QFont menuFont() {
  QFont font;
  font.setPixelSize(13);
  return font;
}

QString shortcutText(const platform::MenuItem& item) {
  return item.keyEquivalent.empty() ? QString() : "Ctrl+" + QString::fromStdString(item.keyEquivalent).toUpper();
}

}  // namespace

MenuView::MenuView(platform::Menu menu, QWidget* parent) : QWidget(parent), menu_(std::move(menu)) {
  // Without tracking, move events come only while a button is held, so hovering would not
  // highlight.
  setMouseTracking(true);
  const QFontMetrics metrics(menuFont());
  int width = 160;
  // Example: a row, a separator and a row give 10 + 22 + 11 + 22 = 65 pixels.
  int height = 2 * kPadding;
  for (const auto& item : menu_.items) {
    height += item.separator ? kSeparatorHeight : kRowHeight;
    const int shortcut = metrics.horizontalAdvance(shortcutText(item));
    // The panel is at least 160 wide; 64 leaves room for the 12-pixel text insets, the panel
    // padding and a gap between title and shortcut.
    width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(item.title)) + shortcut + 64);
  }
  setFixedSize(width, height);
}

QRectF MenuView::rowRect(std::size_t index) const {
  double y = kPadding;
  // `index` must be below the item count.
  for (std::size_t i = 0; i < index; ++i) y += menu_.items[i].separator ? kSeparatorHeight : kRowHeight;
  const double h = menu_.items[index].separator ? kSeparatorHeight : kRowHeight;
  return {static_cast<double>(kPadding), y, static_cast<double>(width() - 2 * kPadding), h};
}

std::optional<std::size_t> MenuView::rowAt(QPointF point) const {
  for (std::size_t i = 0; i < menu_.items.size(); ++i) {
    const auto& item = menu_.items[i];
    // Separators and disabled rows are never hit, so they can be neither highlighted nor chosen.
    if (!item.separator && item.enabled && rowRect(i).contains(point)) return i;
  }
  return std::nullopt;
}

void MenuView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath panel;
  // The half-pixel inset keeps the 1-pixel outline inside the widget.
  panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.fillPath(panel, QColor(246, 246, 246, 250));
  p.setPen(QColor(0, 0, 0, 50));
  p.drawPath(panel);
  p.setFont(menuFont());
  for (std::size_t i = 0; i < menu_.items.size(); ++i) {
    const auto& item = menu_.items[i];
    const QRectF row = rowRect(i);
    if (item.separator) {
      p.setPen(QColor(0, 0, 0, 40));
      p.drawLine(QPointF(row.left() + 6, row.center().y()), QPointF(row.right() - 6, row.center().y()));
      continue;
    }
    const bool lit = highlighted_ == i;
    if (lit) {
      QPainterPath selection;
      selection.addRoundedRect(row, 4, 4);
      p.fillPath(selection, QColor(10, 110, 230));
    }
    p.setPen(lit ? Qt::white : item.enabled ? QColor(28, 28, 30) : QColor(150, 150, 150));
    const QRectF text = row.adjusted(12, 0, -12, 0);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(item.title));
    p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, shortcutText(item));
  }
}

void MenuView::mouseMoveEvent(QMouseEvent* event) {
  const auto row = rowAt(event->position());
  // Repaints only when the pointer enters another row or leaves every row.
  if (row == highlighted_) return;
  highlighted_ = row;
  update();
}

void MenuView::mouseReleaseEvent(QMouseEvent* event) {
  const auto row = rowAt(event->position());
  // There is no row when the release is outside or over a disabled row, and onChoose may be unset.
  if (row && onChoose) onChoose(*row);
}

}  // namespace lumora::app
