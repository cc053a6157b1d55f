#include "app/qt/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "runtime/runtime.h"

namespace lumora::app {
namespace {

constexpr double kFramesPerSecond = 60;

// A spring has settled once it stays this close to its target (a fraction of the distance).
constexpr double kSettledWithin = 0.001;
constexpr double kSettleScanStep = 0.001;  // seconds
constexpr double kLongestSpring = 10;      // seconds; a spring that rings longer is cut there

runtime::Duration now() { return runtime::current().clock().continuousNow(); }

// Frames split the duration evenly, at most 60 a second, the last one exactly on the end.
runtime::Duration untilNextFrame(runtime::Duration elapsed, runtime::Duration duration) {
  const double wholeFrames = std::ceil(runtime::toSeconds(duration) * kFramesPerSecond - 1e-6);
  const auto frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(wholeFrames));
  const std::int64_t next = elapsed.count() * frames / duration.count() + 1;
  // Due times round up, so that a frame that ran on time never books itself again.
  return runtime::Duration((duration.count() * next + frames - 1) / frames) - elapsed;
}

// Position of a spring released at rest at 0 towards 1, after `t` seconds.
double springPosition(double response, double damping, double t) {
  const double omega = 2 * std::numbers::pi / std::max(response, 1e-3);
  if (damping < 1) {
    const double decay = damping * omega;
    const double ringing = omega * std::sqrt(1 - damping * damping);
    return 1 - std::exp(-decay * t) * (std::cos(ringing * t) + decay / ringing * std::sin(ringing * t));
  }
  if (damping == 1) return 1 - (1 + omega * t) * std::exp(-omega * t);
  const double root = omega * std::sqrt(damping * damping - 1);
  const double fast = -damping * omega - root;
  const double slow = -damping * omega + root;
  return 1 - (fast * std::exp(slow * t) - slow * std::exp(fast * t)) / (fast - slow);
}

// The last moment the spring is still farther than kSettledWithin from its target.
runtime::Duration springSettleTime(double response, double damping) {
  double lastAway = 0;
  for (double t = 0; t < kLongestSpring; t += kSettleScanStep) {
    if (std::abs(1 - springPosition(response, damping, t)) > kSettledWithin) lastAway = t;
  }
  return runtime::seconds(lastAway + kSettleScanStep);
}

}  // namespace

TimingCurve::TimingCurve(Kind kind, runtime::Duration duration, double a, double b, double c, double d)
    : kind_(kind), duration_(duration), a_(a), b_(b), c_(c), d_(d) {}

TimingCurve TimingCurve::easeIn(runtime::Duration duration) { return {Kind::cubic, duration, 0.42, 0, 1, 1}; }
TimingCurve TimingCurve::easeOut(runtime::Duration duration) { return {Kind::cubic, duration, 0, 0, 0.58, 1}; }
TimingCurve TimingCurve::easeInOut(runtime::Duration duration) { return {Kind::cubic, duration, 0.42, 0, 0.58, 1}; }

TimingCurve TimingCurve::spring(double response, double dampingFraction) {
  const double damping = std::max(dampingFraction, 0.01);
  return {Kind::spring, springSettleTime(response, damping), response, damping, 0, 0};
}

double TimingCurve::progress(runtime::Duration elapsed) const {
  if (elapsed >= duration_) return 1;
  if (elapsed <= runtime::Duration::zero()) return 0;
  if (kind_ == Kind::spring) return springProgress(runtime::toSeconds(elapsed));
  return cubicProgress(runtime::toSeconds(elapsed) / runtime::toSeconds(duration_));
}

double TimingCurve::springProgress(double seconds) const { return springPosition(a_, b_, seconds); }

// The cubic Bézier from (0, 0) to (1, 1) through the control points: find the parameter whose x
// is the time fraction (bisection: x grows with the parameter for the standard curves), answer its y.
double TimingCurve::cubicProgress(double t) const {
  const auto bezier = [](double p1, double p2, double u) {
    const double v = 1 - u;
    return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
  };
  double low = 0;
  double high = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (low + high) / 2;
    (bezier(a_, c_, mid) < t ? low : high) = mid;
  }
  return bezier(b_, d_, (low + high) / 2);
}

Animation::Animation() : timer_(runtime::current().main()) {}

void Animation::start(double from, double to, TimingCurve curve, Step step, std::function<void()> completion) {
  cancel();
  curve_ = curve;
  from_ = from;
  to_ = to;
  step_ = std::move(step);
  completion_ = std::move(completion);
  startedAt_ = now();
  showFrame();
}

void Animation::cancel() {
  timer_.cancel();
  step_ = nullptr;
  completion_ = nullptr;
}

void Animation::showFrame() {
  const runtime::Duration elapsed = now() - startedAt_;
  if (elapsed >= curve_.duration()) {
    auto step = std::exchange(step_, nullptr);
    auto completion = std::exchange(completion_, nullptr);
    step(to_);
    if (completion) completion();
    return;
  }
  // The next frame is booked first, so that a step that cancels or restarts the animation wins.
  timer_.start(untilNextFrame(elapsed, curve_.duration()), [this] { showFrame(); });
  const Step step = step_;
  step(from_ + (to_ - from_) * curve_.progress(elapsed));
}

}  // namespace lumora::app
