/*
 * Drives a seeded random walk over a simulated desktop and checks the tracker's store against it.
 * step performs one action through act, then lets a random pause go by through the caller's
 * callback. act draws a number from 0 to 40: low numbers choose a process or system event, and the
 * others choose a change to a window of a walked process. The driver records which processes it
 * launched, which still run and which ended. violations compares that record with the repository,
 * the pending operations and the destroy-burst entries.
 */
#include "engine/tracker/testing/soak_driver.h"

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "engine/accessibility/testing/sim_specs.h"
#include "engine/repository/window_repository.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/spawn.h"
#include "runtime/task.h"

namespace vitrail::testing {

namespace sim = lumora::platform::sim;
namespace runtime = lumora::runtime;
using lumora::platform::ActivationPolicy;
using lumora::platform::WindowNumber;

namespace {

// Holds the tracker by shared pointer while the close is awaited, and catches std::exception so a
// failed close ends inside the spawned task.
runtime::Task<void> closeTask(std::shared_ptr<WindowTracker> tracker, CapturedWindow window) {
  try {
    co_await tracker->closeWindow(std::move(window));
  } catch (const std::exception&) {
    // A window without a close button, or whose application is gone.
  }
}

}  // namespace

SoakDriver::SoakDriver(sim::SimDesktop& desktop, WindowTracker& tracker, std::uint32_t seed, bool virtualTime,
                       std::function<void(double)> pass)
    : desktop_(desktop), tracker_(tracker), rng_(seed), virtualTime_(virtualTime), pass_(std::move(pass)) {
  // The post-wake canary asks the Finder for a window.
  desktop_.openWindow(*desktop_.finderPid(), windowSpec("Home"));
  // Discoveries then span time, so that the walk's steps land in the middle of them.
  if (virtualTime_) desktop_.setShareableContentFault(sim::ShareableContentFault::delay, runtime::seconds(0.2));
}

std::string SoakDriver::step() {
  std::string done = act();
  // The pause, between 0 and 0.5 seconds, follows the action.
  pass_(uniform(0.0, 0.5));
  return done;
}

std::vector<std::string> SoakDriver::violations(bool settled) const {
  std::vector<std::string> found;
  const WindowRepository& store = *tracker_.repository();
  // A multiset keeps repeated ids, so count exceeds 1 for a duplicate; an id stored twice is
  // reported twice, once for each copy.
  std::map<Pid, std::multiset<WindowID>> byProcess;
  for (const CapturedWindow& window : store.readAllCache()) byProcess[window.ownerPID()].insert(window.id());
  for (const auto& [pid, ids] : byProcess) {
    for (const WindowID id : ids) {
      if (ids.count(id) > 1) found.push_back("duplicate id " + std::to_string(id) + " in " + std::to_string(pid));
      if (store.isSuppressed(id, pid)) found.push_back("suppressed window stored: " + std::to_string(id));
    }
    // This is checked only when settled, because the handling of a termination may still be under
    // way after the step.
    if (settled && terminated_.contains(pid)) found.push_back("terminated process still stored: " + std::to_string(pid));
  }
  // Bounded: one queued operation per event at most, and events come in per step.
  if (tracker_.pendingOperationCount() > 200) {
    found.push_back("pending operations: " + std::to_string(tracker_.pendingOperationCount()));
  }
  // A process's destroy-burst entry goes with the process.
  const std::size_t running = lumora::platform::current().workspace().runningApplications().size();
  // Entries are compared with the number of running applications only when settled.
  if (settled && tracker_.destroyBurstEntryCount() > running) {
    found.push_back("destroy-burst entries outlive processes: " + std::to_string(tracker_.destroyBurstEntryCount()) +
                    " for " + std::to_string(running) + " running");
  }
  return found;
}

std::vector<std::string> SoakDriver::staleRecords() const {
  std::vector<std::string> found;
  for (const CapturedWindow& window : tracker_.repository()->readAllCache()) {
    const auto state = desktop_.window(window.id());
    // A record is stale when the desktop has no such window or shows another owner for it.
    if (!state || state->owner != window.ownerPID()) found.push_back("stale window " + std::to_string(window.id()));
  }
  return found;
}

double SoakDriver::uniform(double from, double to) { return std::uniform_real_distribution<double>(from, to)(rng_); }

std::size_t SoakDriver::index(std::size_t count) {
  // The range 0 to count - 1 is inclusive; every caller here passes a count above zero.
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng_);
}

std::vector<WindowNumber> SoakDriver::windows() const {
  std::vector<WindowNumber> numbers;
  for (const auto& window : desktop_.windows()) {
    // Only processes of the walk count, so the Finder's "Home" window is never chosen.
    if (launched_.contains(window.owner)) numbers.push_back(window.number);
  }
  return numbers;
}

Pid SoakDriver::launch() {
  const std::string name = "App" + std::to_string(launchCount_++);
  const Pid pid = desktop_.launch(appSpec("com.example." + name, name));
  launched_.insert(pid);
  running_.push_back(pid);
  // Opens 0 to 3 windows.
  for (std::size_t i = index(4); i > 0; --i) openWindow(pid);
  return pid;
}

void SoakDriver::openWindow(Pid pid) {
  auto spec = windowSpec("Window " + std::to_string(++opened_));
  spec.frame.origin = {uniform(0, 600), uniform(30, 400)};
  desktop_.openWindow(pid, spec);
}

void SoakDriver::ended(Pid pid) {
  terminated_.insert(pid);
  running_.erase(std::find(running_.begin(), running_.end(), pid));
}

std::string SoakDriver::act() {
  // This is a copy, because launch and ended change running_ during the action.
  const std::vector<Pid> pids = running_;
  const auto numbers = windows();
  // Mostly window changes (the cases past 11); now and then a process or a system event.
  const int action = std::uniform_int_distribution<int>(0, 40)(rng_);
  // With fewer than three running processes, the action is always a launch.
  if (pids.size() < 3 || action == 0) return "launch " + std::to_string(launch());
  const Pid pid = pids[index(pids.size())];
  const std::string app = std::to_string(pid);
  // Cases 4 and 10 can break out, and so can 1 to 3 never; a break falls to a window change picked
  // by action % 5, so action 4 without virtual time opens a window beside another.
  switch (action) {
    case 1:
      desktop_.terminate(pid);
      ended(pid);
      return "terminate " + app;
    case 2: {
      const Pid again = desktop_.relaunch(pid);
      // The relaunch answers a new pid, so the old one is marked ended and the new one joins both
      // sets.
      ended(pid);
      launched_.insert(again);
      running_.push_back(again);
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
      // The hang lasts until 0.5 to 3 seconds past the current continuous time.
      desktop_.hang(pid, runtime::current().clock().continuousNow() + runtime::seconds(uniform(0.5, 3)));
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
      // With fewer than three Spaces, a new one is added and switched to; otherwise a random
      // existing Space is chosen.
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
  // Actions 12 to 40, and the cases that broke out, reach this point.
  if (numbers.empty()) return "nothing";
  const WindowNumber window = numbers[index(numbers.size())];
  const std::string named = std::to_string(window);
  // The remainder spreads the actions over the five window changes: 12 renames, 13 moves, 14 opens
  // a window and 15 closes.
  switch (action % 5) {
    case 4:
      openWindow(desktop_.window(window)->owner);
      return "open a window beside " + named;
    case 0:
      desktop_.closeWindow(window);
      return "close " + named;
    case 1:
      // Flips the window's current minimized flag.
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

std::string SoakDriver::closeThroughTheEngine() {
  // The window comes from the store, not the desktop, so it may already be gone; closeTask catches
  // that failure.
  const auto stored = tracker_.repository()->readAllCache();
  if (stored.empty()) return "nothing to close";
  const CapturedWindow window = stored[index(stored.size())];
  // The close is spawned on the pool and not awaited, so step returns before it finishes.
  runtime::spawn(runtime::current().pool(), closeTask(tracker_.shared_from_this(), window));
  return "close " + std::to_string(window.id()) + " through the engine";
}

}  // namespace vitrail::testing
