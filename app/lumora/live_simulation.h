#pragma once

#include <optional>
#include <string>

namespace lumora::app {

// The live view: the simulated desktop in a real window, in real time, with the whole application
// running on it. The real mouse moves the simulated pointer; clicks and the wheel or trackpad pass
// through. The desktop comes from a scenario file when one is given (its timeline is not played).
// With `overlayText`, the engine's overlay shows that text above the screen's centre from the start
// (the application has no overlay of its own), for the real mouse to drag it.
// Needs a QApplication on a real display. Returns the process's exit code.
int runLiveSimulation(const std::optional<std::string>& scenarioFile, const std::optional<std::string>& overlayText);

}  // namespace lumora::app
