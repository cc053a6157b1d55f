/*
 * Draws an application icon into a frame. When the bundle's own image converts to a non-null
 * QImage, it is stretched to the frame. Otherwise a rounded square is drawn, with a hue taken from
 * a hash of the bundle identifier and the name's first letter on top. The painter's state is saved
 * and restored around either path, so the caller keeps its pen, brush and font.
 */
#include "app/simview/application_icon.h"

#include <cstdint>

#include <QColor>
#include <QFont>
#include <QLinearGradient>

#include "app/qt/image_conversion.h"

namespace lumora::app {
namespace {

// FNV-1a rather than std::hash, which may differ between runs and builds.
std::uint32_t fingerprint(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

void paintGenerated(QPainter& painter, const QRectF& frame, const std::string& bundleID, const std::string& name) {
  // The modulo gives a hue from 0 to 359, the range fromHsv accepts; the same identifier always
  // gets the same hue.
  const int hue = static_cast<int>(fingerprint(bundleID) % 360u);
  const QColor top = QColor::fromHsv(hue, 120, 235);
  const QColor bottom = QColor::fromHsv(hue, 200, 170);
  // The platform's icon grid: a rounded square with a little air around it.
  const QRectF square = frame.adjusted(frame.width() * 0.06, frame.height() * 0.06, -frame.width() * 0.06,
                                       -frame.height() * 0.06);
  // Example: a 100-wide frame loses 6 on each side, leaving an 88-wide square, so the corner
  // radius is 88 × 0.225 = 19.8.
  const double radius = square.width() * 0.225;
  QLinearGradient fill(square.topLeft(), square.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  painter.setBrush(fill);
  painter.drawRoundedRect(square, radius, radius);

  const QString letter = QString::fromStdString(name).left(1).toUpper();
  // An empty name leaves the coloured square without a letter.
  if (letter.isEmpty()) return;
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(static_cast<int>(square.height() * 0.55));
  painter.setFont(font);
  painter.setPen(QColor(0, 0, 0, 60));
  // A dark copy is drawn 3% of the height lower and first, so the white letter lands on top of its
  // own shadow.
  painter.drawText(square.translated(0, square.height() * 0.03), Qt::AlignCenter, letter);
  painter.setPen(Qt::white);
  painter.drawText(square, Qt::AlignCenter, letter);
}

}  // namespace

void paintApplicationIcon(QPainter& painter, const QRectF& frame, const std::string& bundleID,
                          const std::string& name, const platform::Image& ownIcon) {
  painter.save();
  if (const QImage own = toQImage(ownIcon); !own.isNull()) {
    painter.drawImage(frame, own);
  } else {
    paintGenerated(painter, frame, bundleID, name);
  }
  painter.restore();
}

}  // namespace lumora::app
