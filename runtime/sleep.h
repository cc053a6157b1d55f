#pragma once

#include <coroutine>
#include <functional>
#include <optional>
#include <stop_token>

#include "runtime/clock.h"
#include "runtime/task_context.h"

namespace lumora::runtime {

// co_await sleepFor(d) inside a task: waits `d` on the continuous clock of the task's executor.
// True when the full time passed; false as soon as the task is cancelled (at once when it already
// was), in which case the pending timer is cancelled too.
class SleepFor {
 public:
  explicit SleepFor(Duration duration) : duration_(duration) {}
  bool await_ready() const { return isCancelled(); }
  bool await_suspend(std::coroutine_handle<> handle);
  bool await_resume() const;

 private:
  static constexpr int kElapsed = 0;
  static constexpr int kCancelled = 1;

  Duration duration_;
  detail::Suspension suspension_;
  std::optional<std::stop_callback<std::function<void()>>> onStop_;
};

inline SleepFor sleepFor(Duration duration) { return SleepFor(duration); }

}  // namespace lumora::runtime
