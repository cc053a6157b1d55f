// Plays a scenario of the simulated desktop in virtual time and prints a readable account of it.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/facade/vitrail.h"
#include "platform/sim/scenario/scenario_loader.h"
#include "platform/sim/scenario/scenario_runner.h"
#include "tools/engine_steps/engine_step_player.h"
#include "tools/vitrail-demo/discovery_report.h"
#include "tools/vitrail-demo/tracking_report.h"

namespace {

using EngineLog = vitrail::demo::TrackingReport::EngineLog;

// Exit statuses: a step refused is told apart from a scenario that could not be read.
constexpr int kScenarioUnreadable = 1;
constexpr int kUsage = 2;
constexpr int kStepRefused = 3;

struct Options {
  std::string scenario;
  EngineLog engineLog = EngineLog::notable;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  bool haveScenario = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--engine-log=all") {
      options.engineLog = EngineLog::all;
    } else if (argument == "--engine-log=notable") {
      options.engineLog = EngineLog::notable;
    } else if (!argument.starts_with("--") && !haveScenario) {
      options.scenario = argument;
      haveScenario = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveScenario) return std::nullopt;
  return options;
}

int usage() {
  std::cerr << "usage: vitrail-demo [--engine-log=notable|all] <scenario.json>\n";
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) return usage();
  using lumora::platform::sim::ScenarioLoader;
  using lumora::platform::sim::ScenarioRunner;

  auto loaded = ScenarioLoader::loadFile(options->scenario);
  if (!loaded) {
    std::cerr << "vitrail-demo: " << loaded.error << "\n";
    return kScenarioUnreadable;
  }

  const auto print = [](const std::string& line) { std::cout << line << "\n"; };
  ScenarioRunner runner(std::move(*loaded.scenario), print);
  print("== what the engine discovers on the desktop as it starts");
  vitrail::demo::reportDiscovery(runner.runtime(), print);
  print("== the session, and what the engine publishes while it tracks");
  {
    vitrail::demo::TrackingReport tracking(runner.runtime(), print, options->engineLog);
    vitrail::steps::EngineStepPlayer engineSteps(vitrail::Vitrail::shared(), print);
    runner.onClientStep = [&engineSteps](const lumora::platform::sim::scenario::ClientStep& step) {
      return engineSteps.play(step);
    };
    tracking.begin();
    while (runner.runNextStep()) {
    }
    print("== what the engine holds at the end");
    tracking.summarize();
    runner.onClientStep = {};
  }
  print(runner.totalsLine());
  std::cout.flush();
  if (runner.anyRefused()) {
    std::cerr << "vitrail-demo: " << runner.totals().refused
              << (runner.totals().refused == 1 ? " step was" : " steps were") << " refused (see the lines marked refused)\n";
    return kStepRefused;
  }
  return 0;
}
