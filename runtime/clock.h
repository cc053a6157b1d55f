#pragma once

#include <chrono>

namespace lumora::runtime {

using Duration = std::chrono::nanoseconds;
using WallTime = std::chrono::system_clock::time_point;

// Seconds as a double, the way the engine's timings are written down.
constexpr Duration seconds(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}
constexpr double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// Two clocks: wall time (dates: record times, log stamps) and continuous time (monotonic:
// sleeps, debounces, throttles). Virtual time moves both together.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime wallNow() const = 0;
  virtual Duration continuousNow() const = 0;

  // Wall time in seconds since the Unix epoch, for "absolute time" comparisons.
  double absoluteSeconds() const {
    return std::chrono::duration<double>(wallNow().time_since_epoch()).count();
  }
};

}  // namespace lumora::runtime
