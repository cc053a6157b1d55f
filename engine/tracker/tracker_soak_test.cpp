// A seeded random walk through the life of a desktop — launches, quits, relaunches under the same
// name, policy switches, hangs, windows opening, closing, minimizing, moving and being renamed,
// Space changes, wakes and closes through the engine — with the store's invariants checked after
// every step. Reproducible: a failure names its seed and step.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <iostream>

#include "engine/tracker/testing/tracker_test.h"
#include "engine/tracker/window_tracker.h"
#include "runtime/production_runtime.h"
#include "runtime/spawn.h"

namespace vitrail {
namespace {

namespace sim = lumora::platform::sim;
using lumora::platform::ActivationPolicy;
using lumora::platform::WindowNumber;
using lumora::runtime::seconds;

// Checks what the published events say against what the store holds: a window appears only when it
// is not already live, and disappears only while live — so a terminated process's windows each
// disappear exactly once.
class EventLedger {
 public:
  void record(const WindowEvent& event) {
    std::lock_guard lock(mutex_);
    if (const auto* appeared = event.as<WindowEvent::WindowAppeared>()) {
      ++appearances_;
      if (!live_.insert(appeared->window.id()).second) {
        faults_.push_back("appeared twice: " + std::to_string(appeared->window.id()));
      }
    } else if (const auto* gone = event.as<WindowEvent::WindowDisappeared>()) {
      ++disappearances_;
      if (live_.erase(gone->windowID) == 0) faults_.push_back("disappeared while not live: " + std::to_string(gone->windowID));
    }
  }
  std::vector<std::string> faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
  }
  // "appeared / disappeared" counts, to show that the walk exercised the engine.
  std::string counts() const {
    std::lock_guard lock(mutex_);
    return std::to_string(appearances_) + " / " + std::to_string(disappearances_);
  }

 private:
  mutable std::mutex mutex_;
  std::set<WindowID> live_;
  std::vector<std::string> faults_;
  std::size_t appearances_ = 0;
  std::size_t disappearances_ = 0;
};

// Drives random steps against a desktop and a tracker. `pass(seconds)` lets that much time go by.
class SoakDriver {
 public:
  // Hangs and wakes take real time on real threads; `virtualTime` allows them.
  SoakDriver(sim::SimDesktop& desktop, WindowTracker& tracker, std::uint32_t seed, bool virtualTime,
             std::function<void(double)> pass)
      : desktop_(desktop), tracker_(tracker), rng_(seed), virtualTime_(virtualTime), pass_(std::move(pass)) {
    // The post-wake canary asks the Finder for a window.
    desktop_.openWindow(*desktop_.finderPid(), testing::windowSpec("Home"));
    // Discoveries then span time, so that the walk's steps land in the middle of them.
    if (virtualTime_) desktop_.setShareableContentFault(sim::ShareableContentFault::delay, seconds(0.2));
  }

  // One random action, then a random pause; answers what it did.
  std::string step() {
    std::string done = act();
    pass_(uniform(0.0, 0.5));
    return done;
  }

  // Every invariant that holds at any moment; empty when all hold. With `settled`, also those that
  // hold once the work of the last step is done.
  std::vector<std::string> violations(bool settled = true) const {
    std::vector<std::string> found;
    const WindowRepository& store = *tracker_.repository();
    std::map<Pid, std::multiset<WindowID>> byProcess;
    for (const CapturedWindow& window : store.readAllCache()) byProcess[window.ownerPID()].insert(window.id());
    for (const auto& [pid, ids] : byProcess) {
      for (const WindowID id : ids) {
        if (ids.count(id) > 1) found.push_back("duplicate id " + std::to_string(id) + " in " + std::to_string(pid));
        if (store.isSuppressed(id, pid)) found.push_back("suppressed window stored: " + std::to_string(id));
      }
      if (settled && terminated_.contains(pid)) found.push_back("terminated process still stored: " + std::to_string(pid));
    }
    // Bounded: one queued operation per event at most, and events come in per step.
    if (tracker_.pendingOperationCount() > 200) {
      found.push_back("pending operations: " + std::to_string(tracker_.pendingOperationCount()));
    }
    if (tracker_.destroyBurstEntryCount() > launched_) found.push_back("destroy-burst entries outlive processes");
    return found;
  }

  // After the walk: every stored window exists on the desktop and belongs to a running process.
  std::vector<std::string> staleRecords() const {
    std::vector<std::string> found;
    for (const CapturedWindow& window : tracker_.repository()->readAllCache()) {
      const auto state = desktop_.window(window.id());
      if (!state || state->owner != window.ownerPID()) found.push_back("stale window " + std::to_string(window.id()));
    }
    return found;
  }

  const std::set<Pid>& terminated() const { return terminated_; }

 private:
  double uniform(double from, double to) { return std::uniform_real_distribution<double>(from, to)(rng_); }
  std::size_t index(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng_); }

  std::vector<Pid> running() const {
    std::vector<Pid> pids;
    for (const Pid pid : apps_) {
      if (!terminated_.contains(pid)) pids.push_back(pid);
    }
    return pids;
  }
  std::vector<WindowNumber> windows() const {
    std::vector<WindowNumber> numbers;
    for (const auto& window : desktop_.windows()) {
      if (std::find(apps_.begin(), apps_.end(), window.owner) != apps_.end()) numbers.push_back(window.number);
    }
    return numbers;
  }

  Pid launch() {
    const std::string name = "App" + std::to_string(launched_++);
    const Pid pid = desktop_.launch(testing::appSpec("com.example." + name, name));
    apps_.push_back(pid);
    for (std::size_t i = index(4); i > 0; --i) openWindow(pid);
    return pid;
  }
  void openWindow(Pid pid) {
    auto spec = testing::windowSpec("Window " + std::to_string(++opened_));
    spec.frame.origin = {uniform(0, 600), uniform(30, 400)};
    desktop_.openWindow(pid, spec);
  }

  std::string act() {
    const auto pids = running();
    const auto numbers = windows();
    // Mostly window changes (the cases past 11); now and then a process or a system event.
    const int action = std::uniform_int_distribution<int>(0, 40)(rng_);
    if (pids.size() < 3 || action == 0) return "launch " + std::to_string(launch());
    const Pid pid = pids[index(pids.size())];
    const std::string app = std::to_string(pid);
    switch (action) {
      case 1:
        desktop_.terminate(pid);
        terminated_.insert(pid);
        return "terminate " + app;
      case 2: {
        const Pid again = desktop_.relaunch(pid);
        terminated_.insert(pid);
        apps_.push_back(again);
        return "relaunch " + app + " as " + std::to_string(again);
      }
      case 3: {
        const bool regular = desktop_.process(pid)->app.policy == ActivationPolicy::regular;
        desktop_.setActivationPolicy(pid, regular ? ActivationPolicy::accessory : ActivationPolicy::regular);
        desktop_.activate(pid);
        return "toggle policy of " + app;
      }
      case 4:
        if (!virtualTime_) break;
        desktop_.hang(pid, lumora::runtime::current().clock().continuousNow() + seconds(uniform(0.5, 3)));
        return "hang " + app;
      case 5:
        openWindow(pid);
        return "open a window in " + app;
      case 6:
        desktop_.activate(pid);
        return "activate " + app;
      case 7:
        desktop_.hide(pid);
        return "hide " + app;
      case 8:
        desktop_.unhide(pid);
        return "unhide " + app;
      case 9: {
        const auto display = desktop_.displays().front().id;
        const auto spaces = desktop_.spaces(display);
        desktop_.switchSpace(display, spaces.size() < 3 ? desktop_.addSpace(display) : spaces[index(spaces.size())]);
        return "switch Space";
      }
      case 10:
        // Rarer still: a wake holds events back for up to 15 seconds.
        if (!virtualTime_ || uniform(0, 1) > 0.3) break;
        desktop_.wake();
        return "wake";
      case 11:
        return closeThroughTheEngine();
      default:
        break;
    }
    if (numbers.empty()) return "nothing";
    const WindowNumber window = numbers[index(numbers.size())];
    const std::string named = std::to_string(window);
    switch (action % 5) {
      case 4:
        openWindow(desktop_.window(window)->owner);
        return "open a window beside " + named;
      case 0:
        desktop_.closeWindow(window);
        return "close " + named;
      case 1:
        desktop_.setWindowMinimized(window, !desktop_.window(window)->spec.minimized);
        return "toggle minimized " + named;
      case 2:
        desktop_.setWindowTitle(window, "Renamed " + std::to_string(++opened_));
        return "rename " + named;
      default:
        desktop_.setWindowFrame(window, {{uniform(0, 600), uniform(30, 400)}, {uniform(200, 900), uniform(150, 700)}});
        return "move " + named;
    }
  }

  std::string closeThroughTheEngine() {
    const auto stored = tracker_.repository()->readAllCache();
    if (stored.empty()) return "nothing to close";
    const CapturedWindow window = stored[index(stored.size())];
    lumora::runtime::spawn(lumora::runtime::current().pool(), closeTask(tracker_.shared_from_this(), window));
    return "close " + std::to_string(window.id()) + " through the engine";
  }
  static lumora::runtime::Task<void> closeTask(std::shared_ptr<WindowTracker> tracker, CapturedWindow window) {
    try {
      co_await tracker->closeWindow(std::move(window));
    } catch (const std::exception&) {
      // A window without a close button, or whose application is gone.
    }
  }

  sim::SimDesktop& desktop_;
  WindowTracker& tracker_;
  std::mt19937 rng_;
  bool virtualTime_;
  std::function<void(double)> pass_;
  std::vector<Pid> apps_;
  std::set<Pid> terminated_;
  std::size_t launched_ = 0;
  int opened_ = 0;
};

class TrackerSoakTest : public testing::TrackerTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(TrackerSoakTest, TheStoreStaysConsistent) {
  EventLedger ledger;
  auto ledgerSubscription = tracker->events().subscribe([&](const WindowEvent& event) { ledger.record(event); });
  SoakDriver driver(desktop, *tracker, GetParam(), /*virtualTime=*/true, [this](double s) { advanceBy(s); });
  start();

  std::vector<std::string> steps;
  for (int i = 0; i < 500; ++i) {
    steps.push_back(driver.step());
    const auto violations = driver.violations();
    ASSERT_THAT(violations, ::testing::IsEmpty())
        << "seed " << GetParam() << ", step " << i << ": " << steps.back() << "\n" << ::testing::PrintToString(steps);
  }
  advanceBy(20);
  EXPECT_THAT(driver.violations(), ::testing::IsEmpty());
  // Windows that closed while their application was hidden or all minimized stay until the next
  // full scan, which finds them gone.
  lumora::runtime::spawn(runtime.pool(), tracker->performFullScan());
  advanceBy(30);
  EXPECT_THAT(driver.staleRecords(), ::testing::IsEmpty()) << "seed " << GetParam();
  EXPECT_THAT(ledger.faults(), ::testing::IsEmpty()) << "seed " << GetParam();
  std::cout << "seed " << GetParam() << ": windows appeared / disappeared " << ledger.counts() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, TrackerSoakTest, ::testing::Values(1U, 2U, 3U, 4U, 5U, 42U));

// The same walk on real threads, for the thread sanitizer: the tracker's queues, the pool, the
// watchers' queue and the main loop all run at once. Shorter pauses, and neither hangs nor wakes,
// whose waits would be real.
TEST(TrackerSoakProductionTest, TheStoreStaysConsistentOnRealThreads) {
  lumora::runtime::ProductionRuntime runtime(lumora::runtime::ProductionRuntime::Options{4});
  lumora::runtime::ScopedRuntime runtimeScope(runtime);
  sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope(desktop);
  testing::resetPermissions();
  {
    auto tracker = WindowTracker::create();
    EventLedger ledger;
    auto ledgerSubscription = tracker->events().subscribe([&](const WindowEvent& event) { ledger.record(event); });
    const auto run = [&](double s) { runtime.runMainLoopFor(seconds(s)); };
    SoakDriver driver(desktop, *tracker, 7, /*virtualTime=*/false, [&](double s) { run(s / 5); });
    tracker->startTracking();
    run(0.05);
    for (int i = 0; i < 80; ++i) {
      const std::string done = driver.step();
      ASSERT_THAT(driver.violations(/*settled=*/false), ::testing::IsEmpty()) << "step " << i << ": " << done;
    }
    run(1.0);
    EXPECT_THAT(driver.violations(), ::testing::IsEmpty());
    tracker->stopTracking();
    run(0.5);
    EXPECT_THAT(ledger.faults(), ::testing::IsEmpty());
    std::cout << "windows appeared / disappeared " << ledger.counts() << "\n";
  }
  testing::resetPermissions();
}

}  // namespace
}  // namespace vitrail
