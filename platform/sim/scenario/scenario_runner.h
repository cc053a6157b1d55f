#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/scenario/id_table.h"
#include "platform/sim/scenario/reporting_platform.h"
#include "platform/sim/scenario/scenario.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora::platform::sim {

// Plays a scenario on a simulated desktop under virtual time and tells what happens.
//
// Construction builds the desktop the scenario describes and installs the runner's runtime and
// platform as the current ones (`runtime::current()`, `platform::current()`) for the runner's
// lifetime, so a client — the demo, the engine — attaches between construction and `run()`.
// The platform is the desktop seen through `ReportingPlatform`: accessibility notifications that
// reach a client's observers are reported too, so clients use `platform()` (or the current one)
// and keep `desktop()` for changing the world.
// Each step writes one line ("t=1.500s minimize window 101 (Editor — Notes)"), takes effect, and
// then the runtime runs until idle (an `advance` step moves the clock instead). What the platform
// posts in response follows, indented ("  workspace: NSWorkspaceDidWakeNotification",
// "  accessibility: AXWindowMiniaturized window 101 (Editor — Notes) of Notes (501)"). A step
// that no longer applies (its window is gone, its application has quit) is reported and skipped.
//
// Identifiers in lines and snapshots are the scenario's; `ids()` maps them to the desktop's.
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
  Platform& platform() { return *platform_; }
  const ScenarioIds& ids() const { return ids_; }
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
  // "Notes (501)", with the scenario's pid.
  std::string applicationName(Pid desktopPid);
  // "t=1.500s " followed by the text.
  void say(const std::string& text);
  void respond(const std::string& text);

  Scenario scenario_;
  Output output_;
  runtime::VirtualRuntime runtime_;
  runtime::ScopedRuntime runtimeScope_{runtime_};
  std::unique_ptr<SimDesktop> desktop_;
  std::unique_ptr<ReportingPlatform> platform_;
  std::unique_ptr<ScopedPlatform> platformScope_;
  ScenarioIds ids_;
  std::map<std::string, AppSpec> bundles_;  // every bundle the scenario names, for launches
  std::vector<std::pair<NotificationCenter*, std::shared_ptr<NotificationToken>>> observers_;
  // The scenario pid of the process being launched: the desktop gives out its own pid, which the
  // launch notifications carry before `launch` returns it.
  std::optional<Pid> launchingAs_;
  std::size_t next_ = 0;
  bool allApplied_ = true;
};

}  // namespace lumora::platform::sim
