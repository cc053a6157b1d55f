#pragma once

#include <functional>

#include "runtime/clock.h"

namespace vitrail::demo {

// How a report tells time and lets it pass: virtual time while a scenario plays, the real clock (with
// the main loop turning) on a live X session.
struct DemoTime {
  // Seconds since the report's start.
  std::function<double()> now;
  // Lets `d` pass, running the engine's work that comes due meanwhile.
  std::function<void(lumora::runtime::Duration d)> pass;
};

}  // namespace vitrail::demo
