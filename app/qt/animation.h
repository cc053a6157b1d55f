#pragma once

#include <functional>

#include "runtime/clock.h"
#include "runtime/one_shot_timer.h"

namespace lumora::app {

// How an animation's progress runs over time: the platform's standard cubic timing functions over
// a given duration, or a spring that lasts until it has settled.
class TimingCurve {
 public:
  static TimingCurve easeIn(runtime::Duration duration);
  static TimingCurve easeOut(runtime::Duration duration);
  static TimingCurve easeInOut(runtime::Duration duration);
  // A spring released at rest towards its target: `response` is the period of the undamped
  // spring in seconds, `dampingFraction` 1 for no overshoot and less for a bounce.
  static TimingCurve spring(double response, double dampingFraction);

  runtime::Duration duration() const { return duration_; }
  // 0 at the start and exactly 1 from duration() on; a bouncing spring passes beyond 1 meanwhile.
  double progress(runtime::Duration elapsed) const;

 private:
  enum class Kind { cubic, spring };
  TimingCurve(Kind kind, runtime::Duration duration, double a, double b, double c, double d);
  double cubicProgress(double t) const;
  double springProgress(double seconds) const;

  Kind kind_;
  runtime::Duration duration_;
  // Cubic: the control points (a, b) and (c, d). Spring: response and damping fraction in a, b.
  double a_, b_, c_, d_;
};

// Animates a value from one number to another along a curve, a frame at 60 Hz on the main
// executor's timers, so virtual time plays it exactly as real time would. `step` receives the
// value at the start and at every frame; the last frame gives exactly the target, then
// `completion` runs. Starting again replaces the running animation, whose completion then never
// runs; so does cancelling or destroying it. A step may cancel or restart its animation, but not
// destroy it.
class Animation {
 public:
  using Step = std::function<void(double value)>;

  Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  void start(double from, double to, TimingCurve curve, Step step, std::function<void()> completion = nullptr);
  void cancel();
  bool isRunning() const { return static_cast<bool>(step_); }

 private:
  void showFrame();

  runtime::OneShotTimer timer_;
  TimingCurve curve_ = TimingCurve::easeInOut({});
  runtime::Duration startedAt_{};
  double from_ = 0;
  double to_ = 0;
  Step step_;
  std::function<void()> completion_;
};

}  // namespace lumora::app
