/*
 * Probes accessibility readiness on the pool with sleeps between probes, and returns how the wait
 * ended along with the pauses slept. Between rounds the coroutine carries only `elapsed` and the
 * next `pause`.
 */
#include "engine/accessibility/accessibility_canary.h"

#include <algorithm>

#include "engine/accessibility/accessibility_readiness.h"
#include "runtime/sleep.h"

namespace vitrail {

namespace runtime = lumora::runtime;

runtime::Task<CanaryResult> awaitAccessibilityCanary(
    runtime::Duration firstPause, runtime::Duration budget, std::function<bool()> stillWanted,
    std::function<void(runtime::Duration elapsed, runtime::Duration pause)> onFailure) {
  runtime::Duration elapsed{0};
  runtime::Duration pause = firstPause;
  if (!stillWanted()) co_return CanaryResult{CanaryResult::Outcome::abandoned, elapsed};
  for (;;) {
    // A sleep ended by cancellation is caught by the check that follows it.
    co_await runtime::sleepFor(pause);
    if (!stillWanted()) co_return CanaryResult{CanaryResult::Outcome::abandoned, elapsed};
    elapsed += pause;
    if (isAccessibilityReady()) co_return CanaryResult{CanaryResult::Outcome::passed, elapsed};
    onFailure(elapsed, pause);
    if (elapsed >= budget) co_return CanaryResult{CanaryResult::Outcome::budgetSpent, elapsed};
    // With firstPause 1 s and budget 10 s, the pauses are 1, 2, 4 and then min(8, 3) = 3. The
    // fourth failed probe brings elapsed to exactly 10 s, still calls onFailure, and ends with
    // budgetSpent.
    pause = std::min(pause * 2, budget - elapsed);
    if (!stillWanted()) co_return CanaryResult{CanaryResult::Outcome::abandoned, elapsed};
  }
}

}  // namespace vitrail
