/*
 * Keeps one burst state per process under a mutex. Each call doubles the wait inside a burst, up
 * to the ceiling, and starts over after a quiet time longer than the reset gap.
 */
#include "engine/tracker/destroy_burst.h"

#include <algorithm>

namespace vitrail {

DestroyBurstTracker::Step DestroyBurstTracker::record(Pid pid, lumora::runtime::Duration now) {
  std::lock_guard lock(mutex_);
  // A new pid gets lastEventTime = now with a count of 0, so the else branch makes its count 1 and
  // leaves the interval at 50 ms.
  State& state = states_.try_emplace(pid, State{now, kInitialInterval, 0}).first->second;
  // The comparison is strict, so a gap of exactly 1.5 s still continues the burst.
  if (now - state.lastEventTime > kBurstResetGap) {
    state.currentInterval = kInitialInterval;
    state.eventCount = 1;
  } else {
    state.eventCount += 1;
    if (state.eventCount >= 2) state.currentInterval = std::min(state.currentInterval * 2, kMaximumInterval);
  }
  state.lastEventTime = now;
  return Step{state.currentInterval, state.eventCount};
}

void DestroyBurstTracker::forget(Pid pid) {
  std::lock_guard lock(mutex_);
  states_.erase(pid);
}

void DestroyBurstTracker::clear() {
  std::lock_guard lock(mutex_);
  states_.clear();
}

std::size_t DestroyBurstTracker::size() const {
  std::lock_guard lock(mutex_);
  return states_.size();
}

}  // namespace vitrail
