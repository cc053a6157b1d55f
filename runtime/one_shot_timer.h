#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/executor.h"

namespace lumora::runtime {

// A single re-armable delayed call on an executor: starting it again replaces the pending call,
// and destroying it cancels the call, so a callback that captures its owner cannot outlive it.
class OneShotTimer {
 public:
  explicit OneShotTimer(Executor& executor);
  ~OneShotTimer();
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  void start(Duration delay, std::function<void()> fire);
  void cancel();
  // True from start() until the call runs or is cancelled.
  bool isPending() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumora::runtime
