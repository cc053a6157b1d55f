/*
 * Paints the Stage Manager strip, one button at a time, inside a single painter save and restore.
 * Each button gets a faint rounded background, up to three window miniatures stacked diagonally
 * from back to front, and then the application icon at its bottom-left.
 */
#include "app/simview/stage_strip_painter.h"

#include <algorithm>

#include <QPainterPath>

#include "app/simview/application_icon.h"

namespace lumora::app {
namespace {

constexpr std::size_t kMiniaturesShown = 3;
constexpr double kStackStep = 7;
constexpr double kIconSize = 30;

void paintMiniature(QPainter& painter, const QRectF& target, const QImage& picture) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 50));
  // The shadow sits 2 pixels lower and 1 pixel wider on each side.
  painter.drawRoundedRect(target.translated(0, 2).adjusted(-1, -1, 1, 1), 4, 4);
  painter.save();
  QPainterPath clip;
  clip.addRoundedRect(target, 4, 4);
  // The clip is set inside its own save and restore, so it ends with this miniature.
  painter.setClipPath(clip);
  painter.drawImage(target, picture);
  painter.restore();
}

void paintButton(QPainter& painter, const StageButtonContent& button) {
  const QRectF frame(button.frame.minX(), button.frame.minY(), button.frame.size.width, button.frame.size.height);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 30));
  painter.drawRoundedRect(frame, 12, 12);

  const std::size_t shown = std::min(button.windows.size(), kMiniaturesShown);
  // Three windows give a stack spread of 14; zero or one gives 0.
  const double stack = kStackStep * static_cast<double>(shown == 0 ? 0 : shown - 1);
  // A 100×100 frame with three windows leaves 64×64 for each miniature.
  const QSizeF room = frame.size() * 0.78 - QSizeF(stack, stack);
  // Back to front: each one further back sits higher and further right.
  for (std::size_t i = shown; i-- > 0;) {
    const QImage& picture = button.windows[i];
    // A null picture is skipped but keeps its place in the stack.
    if (picture.isNull()) continue;
    const QSizeF size = QSizeF(picture.size()).scaled(room, Qt::KeepAspectRatio);
    const double offset = kStackStep * static_cast<double>(i);
    // With a stack of 14, index 0 is shifted by (-7, +7), down and left, and index 2 by (+7, -7).
    const QPointF centre = frame.center() + QPointF(offset - stack / 2, stack / 2 - offset);
    paintMiniature(painter, QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), picture);
  }
  // The 30-pixel icon sits 4 pixels in from the left and bottom, drawn after the miniatures so it
  // lies over them.
  const QRectF icon(frame.left() + 4, frame.bottom() - kIconSize - 4, kIconSize, kIconSize);
  paintApplicationIcon(painter, icon, button.bundleID, button.applicationName, button.ownIcon);
}

}  // namespace

void paintStageStrip(QPainter& painter, const std::vector<StageButtonContent>& buttons) {
  painter.save();
  for (const auto& button : buttons) paintButton(painter, button);
  painter.restore();
}

}  // namespace lumora::app
