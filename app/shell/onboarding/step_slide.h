#pragma once

#include <functional>

#include "runtime/clock.h"
#include "runtime/one_shot_timer.h"

namespace lumora::app {

// The slide between two walkthrough steps: a critically damped spring (response 0.5 s) played in
// frames of the main executor's timers, so virtual time plays it as real time would.
class StepSlide {
 public:
  static constexpr runtime::Duration kDuration = runtime::seconds(0.5);

  StepSlide();

  // Calls `frame` with the progress (0 → 1) now and at each frame until the slide is over, then
  // `finished`. A slide still running is finished first.
  void start(std::function<void(double progress)> frame, std::function<void()> finished);
  // Jumps to the end: the last frame and `finished` run now.
  void finish();
  bool isRunning() const { return static_cast<bool>(finished_); }

 private:
  void showFrame();

  runtime::OneShotTimer timer_;
  runtime::Duration startedAt_{};
  std::function<void(double)> frame_;
  std::function<void()> finished_;
};

}  // namespace lumora::app
