#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace lumora::app {

// Plays a scenario file against the whole application: the real AppDelegate on the simulated
// desktop, in virtual time, with Qt's offscreen platform (the QApplication must exist). Prints the
// runner's account, the application's diagnostic lines and the engine's log lines, each with its
// virtual time, and writes the scenario's screenshots into `outputFolder`.
struct ScenarioPlayerOptions {
  std::filesystem::path scenarioFile;
  std::filesystem::path outputFolder;
  // Every engine log line; otherwise the engine's debug lines are left out.
  bool allEngineLines = false;
};

// The process's exit code: 0 when every step applied or was skipped, 1 when the file could not be
// loaded (nothing played), 2 when a step was refused.
int playScenario(const ScenarioPlayerOptions& options, const std::function<void(const std::string&)>& out,
                 const std::function<void(const std::string&)>& err);

}  // namespace lumora::app
