#pragma once

#include <functional>

#include <QColor>
#include <QPainter>
#include <QPointF>

#include "runtime/repeating_timer.h"

namespace lumora::app {

// The platform's indeterminate progress indicator at 0.7 of its regular 32-point size: twelve
// spokes fading behind a bright one that moves a spoke at a time, a turn a second, stepped by the
// main executor's timers while running.
class ProgressSpinner {
 public:
  static constexpr double kDiameter = 32 * 0.7;

  // `stepped` runs after every step, for the owner to repaint.
  explicit ProgressSpinner(std::function<void()> stepped) : stepped_(std::move(stepped)) {}

  void setRunning(bool running);
  bool isRunning() const { return timer_.isRunning(); }
  void paint(QPainter& painter, QPointF centre, const QColor& color) const;

 private:
  std::function<void()> stepped_;
  runtime::RepeatingTimer timer_;
  int phase_ = 0;
};

}  // namespace lumora::app
