#include "engine/tracker/testing/tracker_soak.h"

#include <deque>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/logging/logger.h"
#include "engine/tracker/testing/event_ledger.h"
#include "engine/tracker/testing/fresh_permissions.h"
#include "engine/tracker/testing/soak_driver.h"
#include "engine/tracker/window_tracker.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/spawn.h"
#include "runtime/virtual_runtime.h"

namespace vitrail::testing {

namespace runtime = lumora::runtime;

namespace {

// The engine logs as usual (so that its log lines are formed) into nowhere.
class DiscardedLog {
 public:
  DiscardedLog() {
    Logger::setLogHandler([](Logger::Level, std::string_view, std::optional<std::string_view>) {});
    Logger::setEnabled(true);
  }
  ~DiscardedLog() {
    Logger::setEnabled(false);
    Logger::setLogHandler({});
  }
  DiscardedLog(const DiscardedLog&) = delete;
  DiscardedLog& operator=(const DiscardedLog&) = delete;
};

constexpr std::size_t kRecentSteps = 20;

}  // namespace

SoakResult runTrackerSoak(std::uint32_t seed, std::size_t steps) {
  runtime::VirtualRuntime virtualTime;
  runtime::ScopedRuntime runtimeScope(virtualTime);
  lumora::platform::sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope(desktop);
  resetPermissions();
  DiscardedLog log;
  const auto pass = [&](double s) { virtualTime.advanceBy(runtime::seconds(s)); };

  SoakResult result;
  {
    const auto tracker = WindowTracker::create();
    EventLedger ledger;
    const auto ledgerSubscription = tracker->events().subscribe([&](const WindowEvent& event) { ledger.record(event); });
    SoakDriver driver(desktop, *tracker, seed, /*virtualTime=*/true, pass);
    std::deque<std::string> recent;
    // Records a failed check; true when it held.
    const auto holds = [&](std::size_t step, std::string after, std::vector<std::string> findings) {
      ledger.reconcile(tracker->repository()->readAllCache());
      const auto faults = ledger.faults();
      findings.insert(findings.end(), faults.begin(), faults.end());
      if (findings.empty()) return true;
      result.failure = SoakResult::Failure{step, std::move(after), std::move(findings),
                                           std::vector<std::string>(recent.begin(), recent.end())};
      return false;
    };

    tracker->startTracking();
    virtualTime.runUntilIdle();
    bool held = true;
    for (std::size_t i = 0; held && i < steps; ++i) {
      recent.push_back(driver.step());
      if (recent.size() > kRecentSteps) recent.pop_front();
      held = holds(i + 1, recent.back(), driver.violations());
    }
    if (held) {
      pass(20);
      held = holds(steps, "settling", driver.violations());
    }
    if (held) {
      // Windows that closed while their application was hidden or all minimized stay until the
      // next full scan, which finds them gone.
      runtime::spawn(virtualTime.pool(), tracker->performFullScan());
      pass(30);
      holds(steps, "the closing full scan", driver.staleRecords());
    }
    result.counts = ledger.counts();
    // Tasks in flight hold the tracker: stop it and let them finish while the desktop still exists.
    tracker->stopTracking();
    virtualTime.runUntilIdle();
  }
  resetPermissions();
  return result;
}

}  // namespace vitrail::testing
