#include "platform/sim/scenario/scenario_snapshot.h"

#include "platform/sim/scenario/scenario_names.h"

namespace lumora::platform::sim {
namespace {

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : separator) + parts[i];
  return text;
}

std::string spacesText(const std::vector<SpaceID>& spaces, const ScenarioIds& ids) {
  if (spaces.empty()) return "no Space";
  std::vector<std::string> names;
  for (SpaceID space : spaces) names.push_back(std::to_string(ids.spaces.scenarioId(space)));
  return (spaces.size() == 1 ? "Space " : "Spaces ") + join(names, ", ");
}

// The applications a reader follows: regular ones and whatever the scenario started itself; the
// system's agents (the Dock, Stage Manager, Notification Center) stay out of the way.
std::vector<ProcessState> shownApplications(SimDesktop& desktop, const ScenarioIds& ids) {
  std::vector<ProcessState> shown;
  for (const RunningApplicationPtr& app : desktop.workspace().runningApplications()) {
    const auto process = desktop.process(app->processIdentifier());
    if (!process || process->terminated) continue;
    if (process->app.policy == ActivationPolicy::regular || ids.pids.isScenarioOwned(process->pid)) {
      shown.push_back(*process);
    }
  }
  return shown;
}

}  // namespace

std::string describeDisplay(SimDesktop& desktop, const ScenarioIds& ids, const DisplaySpec& display) {
  const SpaceID current = desktop.currentSpace(display.id);
  std::vector<std::string> spaces;
  for (SpaceID space : desktop.spaces(display.id)) {
    spaces.push_back(std::to_string(ids.spaces.scenarioId(space)) + (space == current ? "*" : ""));
  }
  return "display " + std::to_string(display.id) + " " + describe(display.frame) + " Spaces " + join(spaces, ", ");
}

std::string describeApplication(const ProcessState& process, const ScenarioIds& ids) {
  std::string line = "app " + std::to_string(ids.pids.scenarioId(process.pid)) + " " + process.app.name + " (" +
                     process.app.bundleID + ") " + scenario::nameOf(scenario::policyNames(), process.app.policy);
  if (process.active) line += " active";
  if (process.hidden) line += " hidden";
  return line;
}

std::string describeWindow(const WindowState& window, const ScenarioIds& ids) {
  std::vector<std::string> states{window.isOnScreen ? "onscreen" : "offscreen"};
  if (window.spec.minimized) states.emplace_back("minimized");
  if (window.spec.fullScreen) states.emplace_back("fullScreen");
  if (window.spec.ghost) states.emplace_back("ghost");
  if (!window.spec.listedInWindows) states.emplace_back("bruteForceOnly");
  if (window.isMain) states.emplace_back("main");
  return "window " + std::to_string(ids.windows.scenarioId(window.number)) + " of " +
         std::to_string(ids.pids.scenarioId(window.owner)) + " \"" + window.spec.title + "\" " +
         describe(window.spec.frame) + " " + spacesText(window.spec.spaces.value_or(std::vector<SpaceID>{}), ids) +
         ": " + join(states, ", ");
}

std::vector<std::string> snapshotLines(SimDesktop& desktop, const ScenarioIds& ids, scenario::Print::What what) {
  using What = scenario::Print::What;
  std::vector<std::string> lines;
  if (what == What::snapshot || what == What::displays) {
    for (const DisplaySpec& display : desktop.displays()) lines.push_back(describeDisplay(desktop, ids, display));
  }
  if (what == What::snapshot || what == What::applications) {
    for (const ProcessState& process : shownApplications(desktop, ids)) {
      lines.push_back(describeApplication(process, ids));
    }
  }
  if (what == What::snapshot || what == What::windows) {
    for (const WindowState& window : desktop.windows()) lines.push_back(describeWindow(window, ids));
  }
  return lines;
}

}  // namespace lumora::platform::sim
