#include "app/shell/onboarding/step_slide.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "runtime/runtime.h"

namespace lumora::app {
namespace {

constexpr runtime::Duration kFrameInterval = runtime::seconds(1.0 / 60.0);
constexpr double kResponse = 0.5;

// A critically damped spring released from 0 towards 1, scaled so that it arrives exactly when the
// slide ends instead of creeping the last fraction of a point.
double springProgress(runtime::Duration elapsed) {
  const double omega = 2 * std::numbers::pi / kResponse;
  const auto position = [omega](double t) { return 1 - (1 + omega * t) * std::exp(-omega * t); };
  const double t = std::clamp(runtime::toSeconds(elapsed), 0.0, runtime::toSeconds(StepSlide::kDuration));
  return position(t) / position(runtime::toSeconds(StepSlide::kDuration));
}

runtime::Duration now() { return runtime::current().clock().continuousNow(); }

}  // namespace

StepSlide::StepSlide() : timer_(runtime::current().main()) {}

void StepSlide::start(std::function<void(double)> frame, std::function<void()> finished) {
  finish();
  frame_ = std::move(frame);
  finished_ = std::move(finished);
  startedAt_ = now();
  showFrame();
}

void StepSlide::finish() {
  if (!isRunning()) return;
  timer_.cancel();
  auto frame = std::exchange(frame_, nullptr);
  auto finished = std::exchange(finished_, nullptr);
  frame(1.0);
  finished();
}

void StepSlide::showFrame() {
  const runtime::Duration elapsed = now() - startedAt_;
  if (elapsed >= kDuration) {
    finish();
    return;
  }
  frame_(springProgress(elapsed));
  // The last frame lands exactly on the end.
  timer_.start(std::min(kFrameInterval, kDuration - elapsed), [this] { showFrame(); });
}

}  // namespace lumora::app
