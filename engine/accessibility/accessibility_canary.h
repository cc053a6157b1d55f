#pragma once

#include <functional>

#include "runtime/clock.h"
#include "runtime/task.h"

namespace vitrail {

// How waiting for accessibility to answer again ended.
struct CanaryResult {
  enum class Outcome {
    passed,       // isAccessibilityReady() answered yes
    budgetSpent,  // the pauses added up to the budget without a yes
    abandoned,    // `stillWanted` said no
  };
  Outcome outcome;
  // The pauses waited so far.
  lumora::runtime::Duration elapsed;
};

// Probes isAccessibilityReady() after growing pauses — `firstPause`, doubled after each failed
// probe and capped by what is left of `budget` — until it answers or the pauses add up to the
// budget. Both callers of this (the tracker's and the badge poll's recovery after a wake) give up
// when `stillWanted` says no: it is asked before the first pause, after each pause and after each
// failed probe. `onFailure(elapsed, pause)` runs after each failed probe with the pauses so far and
// the pause that led to it. The probe blocks, so the task runs on the pool.
lumora::runtime::Task<CanaryResult> awaitAccessibilityCanary(
    lumora::runtime::Duration firstPause, lumora::runtime::Duration budget, std::function<bool()> stillWanted,
    std::function<void(lumora::runtime::Duration elapsed, lumora::runtime::Duration pause)> onFailure);

}  // namespace vitrail
