/*
 * Draws one simulated window in a fixed back-to-front order: a layered shadow, then the window's
 * picture clipped to a rounded outline, then a thin outline, a readable title and the buttons its
 * spec asks for. paintWindow drives the helpers inside save/restore, so the window's opacity, pens
 * and brushes never leak to the caller's painter.
 */
#include "app/simview/window_painter.h"

#include <algorithm>

#include <QFont>
#include <QPainterPath>

#include "platform/sim/element_model.h"
#include "platform/sim/window_picture.h"

namespace lumora::app {
namespace {

using platform::sim::ElementKind;

constexpr double kCornerRadius = 10;
constexpr int kShadowRings = 10;
constexpr double kShadowDrop = 5;

void paintShadow(QPainter& painter, const QRectF& frame) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 9));
  // Rings go from widest to narrowest, each a faint layer, so overlaps darken toward the frame:
  // the outermost edge (spread 16) gets one layer and the area inside the narrowest (spread 1.6)
  // gets all ten.
  for (int ring = kShadowRings; ring > 0; --ring) {
    const double spread = ring * 1.6;
    painter.drawRoundedRect(frame.translated(0, kShadowDrop).adjusted(-spread, -spread, spread, spread),
                            kCornerRadius + spread, kCornerRadius + spread);
  }
}

// The picture marks the title with a band; a person reads the title itself, in a colour that
// stands out from the bar.
void paintTitle(QPainter& painter, const QRectF& frame, const QImage& picture, const QString& title) {
  constexpr double kSideRoom = 70;  // the buttons on the left, as much on the right
  const QRectF bar(frame.left() + kSideRoom, frame.top(), frame.width() - 2 * kSideRoom,
                   std::min<double>(platform::sim::kTitleBarHeight, frame.height()));
  // A frame 140 wide or less leaves no bar; a 400-wide frame gives a 260-wide bar between the
  // button areas.
  if (bar.width() <= 0 || picture.isNull()) return;
  // The band's colour comes from the picture's top-left pixel; filling with it, inset 3 above and
  // below, hides the band under the text.
  const QColor barColour = picture.pixelColor(0, 0);
  painter.fillRect(bar.adjusted(0, 3, 0, -3), barColour);
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  // A light bar (grey level above 150) gets near-black text, a darker one white.
  painter.setPen(qGray(barColour.rgb()) > 150 ? QColor(30, 30, 30) : QColor(255, 255, 255, 240));
  const QString shown = painter.fontMetrics().elidedText(title, Qt::ElideRight, static_cast<int>(bar.width()));
  painter.drawText(bar, Qt::AlignCenter, shown);
}

void paintButtons(QPainter& painter, const platform::sim::WindowState& window) {
  const platform::sim::WindowSpec& spec = window.spec;
  const struct {
    ElementKind kind;
    bool present;
    QColor colour;
  } buttons[] = {{ElementKind::closeButton, spec.hasCloseButton, QColor(255, 95, 87)},
                 {ElementKind::minimizeButton, spec.hasMinimizeButton, QColor(254, 188, 46)},
                 {ElementKind::zoomButton, spec.hasZoomButton, QColor(40, 200, 64)}};
  for (const auto& button : buttons) {
    if (!button.present) continue;
    // Each circle is the element model's button frame shrunk by 1 on every side.
    const platform::Rect f = platform::sim::ElementModel::buttonFrame(spec.frame, button.kind);
    const QRectF circle = QRectF(f.minX(), f.minY(), f.size.width, f.size.height).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(button.colour.darker(125), 0.5));
    painter.setBrush(button.colour);
    painter.drawEllipse(circle);
  }
}

}  // namespace

void paintWindow(QPainter& painter, const platform::sim::WindowState& window, const QImage& picture) {
  const platform::Rect& f = window.spec.frame;
  const QRectF frame(f.minX(), f.minY(), f.size.width, f.size.height);
  painter.save();
  painter.setOpacity(window.spec.alpha);
  paintShadow(painter, frame);
  QPainterPath outline;
  outline.addRoundedRect(frame, kCornerRadius, kCornerRadius);
  painter.save();
  // The inner save limits the clip to the picture, so the outline, title and buttons drawn after
  // its restore are not clipped.
  painter.setClipPath(outline);
  if (picture.isNull()) {
    // Without a picture the window shows as a flat light grey, and paintTitle draws no title.
    painter.fillRect(frame, QColor(236, 236, 236));
  } else {
    painter.drawImage(frame, picture);
  }
  painter.restore();
  painter.setPen(QPen(QColor(0, 0, 0, 70), 0.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(outline);
  paintTitle(painter, frame, picture, QString::fromStdString(window.spec.title));
  paintButtons(painter, window);
  painter.restore();
}

}  // namespace lumora::app
