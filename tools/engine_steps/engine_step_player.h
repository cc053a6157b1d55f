#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/facade/vitrail.h"
#include "platform/sim/scenario/scenario.h"

namespace vitrail::steps {

// Plays a scenario's engine steps on the engine facade, for every program that plays scenarios
// with the engine attached (the demo, the application): tracking stopped and started, badge
// polling switched, and the facade's observable state printed. The application's own steps are
// refused here; the application plays them itself and hands the rest to this player.
//
// The state lists, one line each, indented under the step's line:
//   tracking on, badge polling off
//   frontmost: Notes (501)
//   tracked: Notes (501), Mail (502)                  (in pid order)
//   launching: Calendar (504)                         (in launch order)
//   Notes (501): window version 2, badge version 1, 2 windows, 1 visible, badge "3" (count 3)
//     window 101 title: "Editor — Notes" (120, 80, 900, 640), Space 1
// with one block per tracked application. Its counters belong to the state object the facade makes
// on the first request for the application, so they count from the first print (or from whoever
// asked first).
//
// Main thread, like the facade.
class EngineStepPlayer {
 public:
  using Output = std::function<void(const std::string& line)>;

  static constexpr const char* kNeedsApplication = "needs the whole application (lumora --scenario plays it)";

  EngineStepPlayer(Vitrail& engine, Output out);

  // True for the steps played here: tracking, badgePolling and print engine.
  static bool plays(const lumora::platform::sim::scenario::ClientStep& step);
  // Plays an engine step and answers none; refuses any other step with kNeedsApplication.
  std::optional<std::string> play(const lumora::platform::sim::scenario::ClientStep& step);

 private:
  std::vector<std::string> stateLines();
  std::vector<std::string> applicationLines(const lumora::platform::RunningApplicationPtr& application);

  Vitrail& engine_;
  Output out_;
};

}  // namespace vitrail::steps
