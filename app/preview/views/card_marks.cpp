/*
 * Paints the marks a preview card shows over a window's image or in place of it. The two
 * placeholders share paintPlaceholder, which fills a tint and stacks the icon above a capsule
 * label, centred as one block. The minimized badge's size() and paint() use the same padding,
 * symbol side, font and text, so the capsule that paint() draws always has the size that size()
 * reports. preparedIcon scales an icon to twice its point size and marks it with a pixel ratio of
 * 2, so it draws at `side` points.
 */
#include "app/preview/views/card_marks.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainterPath>

#include "app/preview/views/panel_symbols.h"
#include "app/qt/drop_shadow.h"

namespace lumora::app {
namespace {

// Icons are kept at twice their size in points, for displays of two pixels per point.
constexpr double kIconPixelRatio = 2;

// Spacing between icon and label, then the label's font size and the padding between its text and
// its capsule.
constexpr double kPlaceholderSpacing = 8;
constexpr int kLabelPointSize = 11;
constexpr double kLabelPaddingX = 8;
constexpr double kLabelPaddingY = 3;
const ShadowStyle kIconShadow{blackAt(0.3), 4, {0, 0}};

// The badge's symbol and text sizes, the gap between them and the padding around both inside the
// capsule.
constexpr double kBadgeSymbolPointSize = 9;
constexpr int kBadgeTextPointSize = 10;
constexpr double kBadgeSpacing = 4;
constexpr double kBadgePaddingX = 7;
constexpr double kBadgePaddingY = 3;
const ShadowStyle kBadgeShadow{blackAt(0.3), 2, {0, 1}};

// Both corner radii are half the height, so the ends are semicircles: a 20-high rect gets radius
// 10 and no straight vertical edge.
QPainterPath capsule(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
  return path;
}

// The placeholders' common form: the tint, then the icon above the label, centred as one stack.
void paintPlaceholder(QPainter& painter, const QRectF& area, const QColor& tint, const QImage& icon,
                      const QString& label, const PanelColors& colors) {
  // Stack height is iconRoom plus the label height, and top puts the stack's middle on the area's
  // centre. For example, with an icon and a 20-high label in an area centred at y 100, the stack
  // is 48 + 8 + 20 = 76 high, so the icon spans 62 to 110 and the label spans 118 to 138. Without
  // an icon, iconRoom is 0 and the label alone is centred.
  painter.fillRect(area, tint);
  const QFont font = panelFont(kLabelPointSize, QFont::Medium);
  const QFontMetricsF metrics(font);
  const QSizeF labelSize(metrics.horizontalAdvance(label) + 2 * kLabelPaddingX, metrics.height() + 2 * kLabelPaddingY);
  const double iconRoom = icon.isNull() ? 0 : kPlaceholderIconSide + kPlaceholderSpacing;
  const double top = area.center().y() - (iconRoom + labelSize.height()) / 2;
  if (!icon.isNull()) {
    const QPointF iconAt(area.center().x() - kPlaceholderIconSide / 2.0, top);
    // The shadow goes down first so that the icon covers it and only its soft edge shows.
    paintShadow(painter, icon, iconAt, kIconShadow);
    painter.drawImage(QRectF(iconAt, QSizeF(kPlaceholderIconSide, kPlaceholderIconSide)), icon);
  }
  const QRectF labelRect(QPointF(area.center().x() - labelSize.width() / 2, top + iconRoom), labelSize);
  // A faint capsule of the primary colour behind the text, which is centred in the same rect.
  painter.fillPath(capsule(labelRect), colors.primaryAt(0.12));
  painter.setFont(font);
  painter.setPen(colors.primary);
  painter.drawText(labelRect, Qt::AlignCenter, label);
}

// size() and paint() both call these two helpers, so the width that is measured is the width of
// the text that is drawn.
QFont badgeFont() { return panelFont(kBadgeTextPointSize, QFont::Medium); }

QString badgeText() { return QStringLiteral("Minimized"); }

}  // namespace

// With side 48, the icon becomes 96 pixels and is tagged with ratio 2, so painters size it as 48
// points. KeepAspectRatio fits a non-square icon inside that square instead of stretching it.
QImage preparedIcon(const QImage& icon, int side) {
  if (icon.isNull()) return {};
  const int pixels = static_cast<int>(side * kIconPixelRatio);
  QImage prepared = icon.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  prepared.setDevicePixelRatio(kIconPixelRatio);
  return prepared;
}

void MinimizedPlaceholder::paint(QPainter& painter, const QRectF& area, const PanelColors& colors) const {
  paintPlaceholder(painter, area, blackAt(0.25), icon_, QStringLiteral("Minimized"), colors);
}

// The tint is the system blue, the accent colour here.
void AnotherSpacePlaceholder::paint(QPainter& painter, const QRectF& area, const PanelColors& colors) const {
  paintPlaceholder(painter, area, colors.accentAt(0.12), icon_, QStringLiteral("Another Space"), colors);
}

// Width is padding, symbol, gap, text advance and padding. Height is padding, the taller of the
// symbol and the text line, and padding.
QSizeF MinimizedBadge::size() {
  const QFontMetricsF metrics(badgeFont());
  const double symbol = panelSymbolSide(kBadgeSymbolPointSize);
  return {kBadgePaddingX + symbol + kBadgeSpacing + metrics.horizontalAdvance(badgeText()) + kBadgePaddingX,
          kBadgePaddingY + std::max(symbol, metrics.height()) + kBadgePaddingY};
}

// The shadow follows the capsule's outline and is painted before the fill. The symbol is centred
// vertically after the left padding. The text gets the rest of the width, left-aligned and
// vertically centred.
void MinimizedBadge::paint(QPainter& painter, QPointF topLeft) {
  const QRectF rect(topLeft, size());
  const QPainterPath shape = capsule(rect);
  paintShadow(painter, shape, kBadgeShadow);
  painter.fillPath(shape, blackAt(0.55));
  const double symbol = panelSymbolSide(kBadgeSymbolPointSize);
  const QPointF symbolCentre(rect.left() + kBadgePaddingX + symbol / 2, rect.center().y());
  drawPanelSymbol(painter, PanelSymbol::arrowDownRightAndArrowUpLeft, symbolCentre, kBadgeSymbolPointSize,
                  SymbolWeight::semibold, Qt::white);
  const QRectF textRect(rect.left() + kBadgePaddingX + symbol + kBadgeSpacing, rect.top(),
                        rect.width() - 2 * kBadgePaddingX - symbol - kBadgeSpacing, rect.height());
  painter.setFont(badgeFont());
  painter.setPen(Qt::white);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, badgeText());
}

}  // namespace lumora::app
