/*
 * Paints one display's menu bar. The steps are a translucent bar with a bottom hairline, the apple
 * glyph, the application's name in bold followed by fixed menu titles, a right-aligned clock, and
 * the status item when its centre falls within the bar. Titles are laid out left to right, each
 * call returning the x where the next one starts. The clock text is produced separately, as UTC in
 * the C locale, from the runtime's clock when there is one.
 */
#include "app/simview/menu_bar_painter.h"

#include <chrono>

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainterPath>
#include <QTimeZone>

#include "platform/sim/sim_desktop.h"
#include "runtime/runtime.h"

namespace lumora::app {
namespace {

constexpr double kInset = 14;
constexpr double kTitleGap = 20;
constexpr int kFontPixels = 13;
const QColor kText(20, 20, 20, 230);
const char* const kMenuTitles[] = {"File", "Edit", "View", "Window", "Help"};

// The system menu's glyph: an apple with a bite and a leaf, `size` tall, its top-left at `origin`.
QPainterPath appleGlyph(QPointF origin, double size) {
  // Shapes are laid out on a 16-unit grid; the 15-pixel glyph gives u = 0.9375.
  const double u = size / 16;
  QPainterPath body;
  body.addEllipse(QRectF(origin.x(), origin.y() + 3.5 * u, 14 * u, 12.5 * u));
  QPainterPath bite;
  bite.addEllipse(QRectF(origin.x() + 10.5 * u, origin.y() + 5.5 * u, 6 * u, 6 * u));
  QPainterPath notch;
  notch.addEllipse(QRectF(origin.x() + 5.5 * u, origin.y() + 2 * u, 3 * u, 3 * u));
  QPainterPath leaf;
  // The leaf is built around its own centre so that the rotation spins it in place before it is
  // moved to the stem.
  leaf.addEllipse(QRectF(-1.2 * u, -2.6 * u, 2.4 * u, 5.2 * u));
  QTransform tilt;
  tilt.translate(origin.x() + 8.6 * u, origin.y() + 1.8 * u);
  tilt.rotate(40);
  // The bite and the notch are cut from the body, and then the tilted leaf is added.
  return body.subtracted(bite).subtracted(notch).united(tilt.map(leaf));
}

QFont menuFont(const QPainter& painter, bool bold) {
  QFont font = painter.font();
  font.setPixelSize(kFontPixels);
  font.setBold(bold);
  return font;
}

// Draws `text` left-aligned from `x`, centred in the bar; returns where it ends.
double drawTitle(QPainter& painter, const QRectF& bar, double x, const QString& text, bool bold) {
  painter.setFont(menuFont(painter, bold));
  const double width = QFontMetricsF(painter.font()).horizontalAdvance(text);
  // The text rectangle gets one pixel beyond the measured advance; the returned end excludes it.
  painter.drawText(QRectF(x, bar.top(), width + 1, bar.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  return x + width;
}

void paintStatusItem(QPainter& painter, const StatusItemPicture& item) {
  const QRectF frame(item.frameTopLeft.minX(), item.frameTopLeft.minY(), item.frameTopLeft.size.width,
                     item.frameTopLeft.size.height);
  if (item.highlighted) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 45));
    // The highlight is inset 2 pixels top and bottom.
    painter.drawRoundedRect(frame.adjusted(0, 2, 0, -2), 4, 4);
  }
  // With no icon, only the highlight is drawn.
  if (item.icon.isNull()) return;
  // The icon is fitted within 3 pixels of each side, keeping its aspect. A 32×32 icon in a 24×22
  // frame has room 18×16 and is drawn 16×16, centred.
  const QSizeF room = frame.size() - QSizeF(6, 6);
  const QSizeF size = QSizeF(item.icon.size()).scaled(room, Qt::KeepAspectRatio);
  const QRectF target(frame.center() - QPointF(size.width() / 2, size.height() / 2), size);
  painter.drawImage(target, item.icon);
}

}  // namespace

void paintMenuBar(QPainter& painter, const platform::Rect& display, const MenuBarContent& content) {
  painter.save();
  const QRectF bar(display.minX(), display.minY(), display.size.width, platform::sim::kMenuBarHeight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(246, 246, 248, 205));
  painter.drawRect(bar);
  painter.setBrush(QColor(0, 0, 0, 28));
  // A half-pixel hairline along the bar's bottom edge.
  painter.drawRect(QRectF(bar.left(), bar.bottom() - 0.5, bar.width(), 0.5));

  const double glyphSize = 15;
  painter.setBrush(kText);
  painter.drawPath(appleGlyph({bar.left() + kInset, bar.center().y() - glyphSize / 2 - 0.5}, glyphSize));

  painter.setPen(kText);
  // Titles start after the glyph and one gap: 14 + 15 + 20 = 49 from the bar's left.
  double x = bar.left() + kInset + glyphSize + kTitleGap;
  // With no application name, the fixed menu titles are skipped as well.
  if (!content.applicationName.isEmpty()) {
    x = drawTitle(painter, bar, x, content.applicationName, true) + kTitleGap;
    for (const char* title : kMenuTitles) x = drawTitle(painter, bar, x, QString::fromLatin1(title), false) + kTitleGap;
  }

  painter.setFont(menuFont(painter, false));
  painter.drawText(bar.adjusted(0, 0, -kInset, 0), Qt::AlignRight | Qt::AlignVCenter, content.clock);

  if (content.statusItem) {
    const platform::Rect& frame = content.statusItem->frameTopLeft;
    // Only the status item's centre is tested, in platform coordinates, against this display's
    // bar.
    const platform::Rect barRect{display.origin, {display.size.width, platform::sim::kMenuBarHeight}};
    if (barRect.contains({frame.midX(), frame.midY()})) paintStatusItem(painter, *content.statusItem);
  }
  painter.restore();
}

QString menuBarClockText(runtime::WallTime time) {
  // Sub-millisecond precision is dropped by the cast.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), QTimeZone::utc());
  // The C locale fixes the day and month names whatever the machine's locale is.
  return QLocale::c().toString(utc, QStringLiteral("ddd d MMM HH:mm"));
}

QString currentMenuBarClockText() {
  const runtime::WallTime now =
      runtime::hasCurrent() ? runtime::current().clock().wallNow() : std::chrono::system_clock::now();
  return menuBarClockText(now);
}

}  // namespace lumora::app
