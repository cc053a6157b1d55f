#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/scenario/scenario.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora::platform::sim {

// Plays a scenario on a simulated desktop under virtual time and tells what happens.
//
// Construction builds the desktop the scenario describes and installs the runner's runtime and
// the desktop as the current ones (`runtime::current()`, `platform::current()`) for the runner's
// lifetime, so a client — the demo, the engine — attaches between construction and `run()`.
// Clients use the platform (`platform()` or the current one) and keep `desktop()` for changing
// the world.
// Each step writes one line ("t=1.500s minimize window 101 (Editor — Notes)"), takes effect, and
// then the runtime runs until idle (an `advance` step moves the clock instead). What the platform
// posts in response follows, indented ("  workspace: NSWorkspaceDidWakeNotification",
// "  accessibility: AXWindowMiniaturized window 101 (Editor — Notes) of Notes (501)"). A step
// that no longer applies (its window is gone, its application has quit) is reported and skipped;
// a step the desktop or the client refuses is reported under its line
// ("  timeline[7] refused: pid 305 is already taken by Calendar") and fails the run. Either way
// the run goes on. `run()` ends the account with the totals
// ("played 14 steps: 12 applied, 1 skipped, 1 refused").
//
// Client steps (the engine's and the application's) are played by the client through
// `onClientStep`: the runner writes the step's line, calls the hook, and takes a returned text as
// the reason of a refusal. Without a hook every client step is refused ("needs a client that
// plays it").
//
// The desktop runs under the scenario's own identifiers: a pid, window number or Space id in a
// line is the scenario's and the desktop's alike.
class ScenarioRunner {
 public:
  using Output = std::function<void(const std::string& line)>;
  using StepHook = std::function<void(std::size_t index, const scenario::Step& step)>;
  // Plays a client step; none when it was played, else why it was refused.
  using ClientStepHook = std::function<std::optional<std::string>(const scenario::ClientStep& step)>;

  struct Totals {
    std::size_t applied = 0;
    std::size_t skipped = 0;
    std::size_t refused = 0;
    std::size_t played() const { return applied + skipped + refused; }
  };

  static constexpr const char* kNoClient = "needs a client that plays it";

  ScenarioRunner(Scenario scenario, Output output);
  ~ScenarioRunner();
  ScenarioRunner(const ScenarioRunner&) = delete;
  ScenarioRunner& operator=(const ScenarioRunner&) = delete;

  // Called around every step: before its line is written, and after the runtime went idle.
  StepHook onBeforeStep;
  StepHook onAfterStep;
  // Plays the client steps; called after the step's line is written.
  ClientStepHook onClientStep;

  runtime::VirtualRuntime& runtime() { return runtime_; }
  SimDesktop& desktop() { return *desktop_; }
  Platform& platform() { return *desktop_; }
  const Scenario& scenario() const { return scenario_; }

  // Runs every remaining step, then writes the totals line. False when a step was refused.
  bool run();
  // Runs the next step; false when none is left.
  bool runNextStep();
  // Writes a line stamped with the virtual time ("t=1.500s " followed by the text), as the steps'
  // lines are, for a client's own lines.
  void say(const std::string& text);
  std::size_t nextStepIndex() const { return next_; }

  // The steps played so far, by outcome.
  const Totals& totals() const { return totals_; }
  bool anyRefused() const { return totals_.refused > 0; }
  // "played 14 steps: 12 applied, 1 skipped, 1 refused" — what `run()` writes last; a client
  // that plays the steps one by one writes it itself when it is done.
  std::string totalsLine() const;

 private:
  class StepPlayer;
  friend class StepPlayer;

  void build();
  void observeNotifications();
  void reportAccessibility(Pid pid, const Element& element, const std::string& notification);
  // "Notes (501)".
  std::string applicationName(Pid pid);
  // An indented line under the step.
  void respond(const std::string& text);

  Scenario scenario_;
  Output output_;
  runtime::VirtualRuntime runtime_;
  runtime::ScopedRuntime runtimeScope_{runtime_};
  std::unique_ptr<SimDesktop> desktop_;
  std::unique_ptr<ScopedPlatform> platformScope_;
  std::map<std::string, AppSpec> bundles_;  // every bundle the scenario names, for launches
  std::vector<std::pair<NotificationCenter*, std::shared_ptr<NotificationToken>>> observers_;
  std::size_t next_ = 0;
  Totals totals_;
};

}  // namespace lumora::platform::sim
