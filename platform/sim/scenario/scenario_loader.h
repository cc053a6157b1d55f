#pragma once

#include <optional>
#include <string>

#include "platform/sim/scenario/scenario.h"

namespace lumora::platform::sim {

// A scenario, or why there is none: "<file>:<line>:<column>: <problem>" for JSON syntax, else
// "<file>: <field path>: <problem>" ("demo.json: timeline[3].window.frame: expected 4 numbers").
struct ScenarioLoadResult {
  std::optional<Scenario> scenario;
  std::string error;

  explicit operator bool() const { return scenario.has_value(); }
};

// Reads scenario files (format: docs/scenarios.md). Every field is checked, references included
// (pids, window numbers, Space ids, bundles), following the timeline in order; unknown fields are
// rejected. Malformed input only ever produces an error.
class ScenarioLoader {
 public:
  static ScenarioLoadResult loadFile(const std::string& path);
  // `name` stands for the file in messages.
  static ScenarioLoadResult loadString(const std::string& text, const std::string& name = "<string>");
};

}  // namespace lumora::platform::sim
