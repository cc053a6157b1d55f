/*
 * Draws a checkable pill switch of fixed 32 × 18 size that takes focus by Tab. The track is filled
 * with the accent colour when checked and light grey otherwise. A white knob sits at the right end
 * when checked and at the left when not.
 */
#include "app/shell/settings_window/switch_button.h"

#include <QPainter>

#include "app/shell/settings_window/settings_style.h"

namespace lumora::app {
namespace {

constexpr QSize kSize(32, 18);
constexpr double kKnobInset = 1.5;
const QColor kOffTrack{0xd6, 0xd6, 0xd8};
const QColor kKnobEdge{0, 0, 0, 40};

}  // namespace

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(kSize);
}

QSize SwitchButton::sizeHint() const { return kSize; }

void SwitchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the antialiased edge inside the widget. A radius of half the height
  // makes both ends semicircles.
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? settings_style::kAccent : kOffTrack);
  // The opacity is set before anything is drawn, so a disabled switch paints both track and knob
  // at half opacity.
  if (!isEnabled()) painter.setOpacity(0.5);
  painter.drawRoundedRect(track, radius, radius);
  // The 18 px widget gives a 17 px track, so the knob is 17 − 3 = 14 px across.
  const double knob = track.height() - 2 * kKnobInset;
  const double x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
  painter.setPen(QPen(kKnobEdge, 0.5));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
}

}  // namespace lumora::app
