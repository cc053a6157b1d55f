#include "app/preview/views/progress_spinner.h"

#include <QLineF>

#include "app/preview/views/panel_style.h"
#include "runtime/runtime.h"

namespace lumora::app {
namespace {

constexpr int kSpokes = 12;
constexpr runtime::Duration kStep = runtime::seconds(1.0 / kSpokes);
constexpr double kInnerRadius = 0.45;  // of the radius
constexpr double kSpokeWidth = 0.17;   // of the radius
constexpr double kFaintest = 0.15;     // opacity of the spoke just behind the bright one

}  // namespace

void ProgressSpinner::setRunning(bool running) {
  if (running == isRunning()) return;
  if (!running) {
    timer_.stop();
    return;
  }
  timer_ = runtime::RepeatingTimer(runtime::current().main(), kStep, [this] {
    phase_ = (phase_ + 1) % kSpokes;
    if (stepped_) stepped_();
  });
}

void ProgressSpinner::paint(QPainter& painter, QPointF centre, const QColor& color) const {
  const double radius = kDiameter / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(centre);
  for (int i = 0; i < kSpokes; ++i) {
    // Spoke `phase_` is the bright one; the others fade in the direction it came from.
    const int behind = (phase_ - i + kSpokes) % kSpokes;
    const double opacity = 1 - (1 - kFaintest) * behind / (kSpokes - 1);
    painter.setPen(QPen(PanelColors::withOpacity(color, opacity), radius * kSpokeWidth, Qt::SolidLine, Qt::RoundCap));
    QLineF spoke(0, 0, 0, -radius);
    spoke.setAngle(90 - 360.0 * i / kSpokes);
    painter.drawLine(QLineF(spoke.pointAt(kInnerRadius), spoke.p2()));
  }
  painter.restore();
}

}  // namespace lumora::app
