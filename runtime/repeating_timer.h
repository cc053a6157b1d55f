#pragma once

#include <functional>
#include <memory>

#include "runtime/executor.h"

namespace lumora::runtime {

// Calls `tick` on an executor every `interval` until stopped or destroyed. The next tick is
// scheduled when the previous one has run, so ticks never overlap or pile up behind a slow one.
// Once stop() returns no tick starts any more; a tick already running on another thread finishes
// (stopping from the timer's own executor leaves no such window).
class RepeatingTimer {
 public:
  RepeatingTimer() = default;
  RepeatingTimer(Executor& executor, Duration interval, std::function<void()> tick);
  RepeatingTimer(RepeatingTimer&&) noexcept = default;
  RepeatingTimer& operator=(RepeatingTimer&& other) noexcept;
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;
  ~RepeatingTimer();

  void stop();
  bool isRunning() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumora::runtime
