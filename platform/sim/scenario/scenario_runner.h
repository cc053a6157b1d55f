#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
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
// that no longer applies (its window is gone, its application has quit) is reported and skipped.
//
// The desktop runs under the scenario's own identifiers: a pid, window number or Space id in a
// line is the scenario's and the desktop's alike.
class ScenarioRunner {
 public:
  using Output = std::function<void(const std::string& line)>;
  using StepHook = std::function<void(std::size_t index, const scenario::Step& step)>;

  ScenarioRunner(Scenario scenario, Output output);
  ~ScenarioRunner();
  ScenarioRunner(const ScenarioRunner&) = delete;
  ScenarioRunner& operator=(const ScenarioRunner&) = delete;

  // Called around every step: before its line is written, and after the runtime went idle.
  StepHook onBeforeStep;
  StepHook onAfterStep;

  runtime::VirtualRuntime& runtime() { return runtime_; }
  SimDesktop& desktop() { return *desktop_; }
  Platform& platform() { return *desktop_; }
  const Scenario& scenario() const { return scenario_; }

  // Runs every remaining step. False when a step had to be skipped.
  bool run();
  // Runs the next step; false when none is left.
  bool runNextStep();
  std::size_t nextStepIndex() const { return next_; }

 private:
  class StepPlayer;
  friend class StepPlayer;

  void build();
  void openWindow(Pid owner, const scenario::Window& window);
  void applyFault(const scenario::Fault& fault);
  void applyStageManager(const scenario::StageManager& stageManager);
  void observeNotifications();
  void reportAccessibility(Pid pid, const Element& element, const std::string& notification);
  // "Notes (501)".
  std::string applicationName(Pid pid);
  // "t=1.500s " followed by the text.
  void say(const std::string& text);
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
  bool allApplied_ = true;
};

}  // namespace lumora::platform::sim
