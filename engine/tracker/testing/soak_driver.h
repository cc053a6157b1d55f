#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/model/identifiers.h"
#include "engine/tracker/window_tracker.h"
#include "platform/sim/sim_desktop.h"

namespace vitrail::testing {

// A seeded random walk through the life of a desktop — launches, quits, relaunches under the same
// name, policy switches, hangs, windows opening, closing, minimizing, moving and being renamed,
// Space changes, wakes and closes through the engine — and the store's invariants to check after
// each step. The same seed makes the same walk.
class SoakDriver {
 public:
  // `pass(seconds)` lets that much time go by. Hangs and wakes take real time on real threads;
  // `virtualTime` allows them.
  SoakDriver(lumora::platform::sim::SimDesktop& desktop, WindowTracker& tracker, std::uint32_t seed, bool virtualTime,
             std::function<void(double)> pass);

  // One random action, then a random pause; answers what it did.
  std::string step();

  // Every invariant that holds at any moment that does not; empty when all hold. With `settled`,
  // also those that hold once the work of the last step is done.
  std::vector<std::string> violations(bool settled = true) const;
  // For after the walk: stored windows that the desktop does not have, or not under that process.
  std::vector<std::string> staleRecords() const;

 private:
  double uniform(double from, double to);
  std::size_t index(std::size_t count);
  std::vector<lumora::platform::WindowNumber> windows() const;

  Pid launch();
  void openWindow(Pid pid);
  void ended(Pid pid);
  std::string act();
  std::string closeThroughTheEngine();

  lumora::platform::sim::SimDesktop& desktop_;
  WindowTracker& tracker_;
  std::mt19937 rng_;
  bool virtualTime_;
  std::function<void(double)> pass_;
  std::unordered_set<Pid> launched_;  // every process of the walk, ended ones included
  std::vector<Pid> running_;          // in launch order
  std::set<Pid> terminated_;
  std::size_t launchCount_ = 0;
  int opened_ = 0;
};

}  // namespace vitrail::testing
