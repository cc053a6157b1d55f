#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "engine/model/identifiers.h"
#include "runtime/clock.h"

namespace vitrail {

// How long to wait before handling a process's window destructions. Closing many windows at once
// sends a burst of destroy notifications; each one in a burst doubles the wait, so that the
// handling runs once the burst is over instead of once per window. Thread-safe.
class DestroyBurstTracker {
 public:
  static constexpr lumora::runtime::Duration kInitialInterval = lumora::runtime::seconds(0.05);
  static constexpr lumora::runtime::Duration kMaximumInterval = lumora::runtime::seconds(0.8);
  // A longer quiet time between two destructions starts a new burst.
  static constexpr lumora::runtime::Duration kBurstResetGap = lumora::runtime::seconds(1.5);

  struct Step {
    lumora::runtime::Duration interval;
    std::int64_t eventCount;
  };

  // Counts one destruction of `pid`'s at `now` (continuous clock) and answers the wait before
  // handling it and the destructions counted in the burst so far.
  Step record(Pid pid, lumora::runtime::Duration now);
  void forget(Pid pid);
  void clear();
  std::size_t size() const;

 private:
  struct State {
    lumora::runtime::Duration lastEventTime;
    lumora::runtime::Duration currentInterval;
    std::int64_t eventCount;
  };

  mutable std::mutex mutex_;
  std::unordered_map<Pid, State> states_;
};

}  // namespace vitrail
