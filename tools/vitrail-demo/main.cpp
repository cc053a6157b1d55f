// Plays a scenario of the simulated desktop in virtual time and prints a readable account of it; or,
// with --x11, tracks the windows of the running X session and prints what the engine sees there.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "engine/facade/vitrail.h"
#include "platform/sim/scenario/scenario_loader.h"
#include "platform/sim/scenario/scenario_runner.h"
#include "tools/engine_steps/engine_step_player.h"
#include "runtime/virtual_runtime.h"
#include "tools/vitrail-demo/discovery_report.h"
#include "tools/vitrail-demo/live_session.h"
#include "tools/vitrail-demo/tracking_report.h"

namespace {

using EngineLog = vitrail::demo::TrackingReport::EngineLog;

// Exit statuses: a step refused is told apart from a scenario that could not be read.
constexpr int kScenarioUnreadable = 1;
// Returned by usage() for every parse failure.
constexpr int kUsage = 2;
// Returned only after the whole report and the totals line have been printed.
constexpr int kStepRefused = 3;

struct Options {
  std::string scenario;
  bool x11 = false;
  vitrail::demo::LiveOptions live;
  // Copied into live.engineLog after the loop, so the last --engine-log flag wins in both modes.
  EngineLog engineLog = EngineLog::notable;
};

// Waits for the debounces (0.3 s), the watchers' coalescing (0.1 s) and a post-wake recovery.
constexpr lumora::runtime::Duration kScenarioSettleTime = lumora::runtime::seconds(20);

// Accepts only a whole string that parses to a number greater than 0 and at most 1e9. "2.5" gives
// 2.5, while "2s", "0", "-1", "" and "nan" give nothing; NaN fails the > 0 test.
std::optional<double> positiveNumber(std::string_view text) {
  // The copy supplies the terminating null that strtod needs and a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || *end != '\0' || !(value > 0) || value > 1e9) return std::nullopt;
  return value;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  bool haveScenario = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A flag that needs a value but comes last falls through to the final else. A lone --display
    // therefore fails the parse.
    const bool hasValue = i + 1 < argc;
    if (argument == "--x11") {
      options.x11 = true;
    } else if (argument == "--display" && hasValue) {
      options.live.display = argv[++i];
    } else if (argument == "--seconds" && hasValue) {
      options.live.seconds = positiveNumber(argv[++i]);
      if (!options.live.seconds) return std::nullopt;
    } else if (argument == "--engine-log=all") {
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
  options.live.engineLog = options.engineLog;
  // Exactly one mode is allowed: a scenario together with --x11, or neither of them, is refused.
  if (haveScenario == options.x11) return std::nullopt;
  // --seconds and --display are refused without --x11.
  if (!options.x11 && (options.live.seconds || !options.live.display.empty())) return std::nullopt;
  return options;
}

int usage() {
  std::cerr << "usage: vitrail-demo [--engine-log=notable|all] <scenario.json>\n"
               "       vitrail-demo --x11 [--display NAME] [--seconds N] [--engine-log=notable|all]\n";
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (!options) return usage();
  // std::endl flushes each line, so output appears as it happens.
  const auto print = [](const std::string& line) { std::cout << line << std::endl; };
  if (options->x11) {
    return vitrail::demo::runLiveSession(options->live, print, [](const std::string& line) { std::cerr << line << std::endl; });
  }
  using lumora::platform::sim::ScenarioLoader;
  using lumora::platform::sim::ScenarioRunner;

  // On failure, loaded carries an error text in place of a scenario.
  auto loaded = ScenarioLoader::loadFile(options->scenario);
  if (!loaded) {
    std::cerr << "vitrail-demo: " << loaded.error << "\n";
    return kScenarioUnreadable;
  }

  ScenarioRunner runner(std::move(*loaded.scenario), print);
  lumora::runtime::VirtualRuntime& runtime = runner.runtime();
  // Virtual time: now reads the runtime's clock. pass with zero runs pending work without moving
  // the clock; any other duration advances the clock by that amount. TrackingReport's destructor
  // relies on the zero case.
  const vitrail::demo::DemoTime time{[&runtime] { return lumora::runtime::toSeconds(runtime.now()); },
                                     [&runtime](lumora::runtime::Duration d) {
                                       if (d == lumora::runtime::Duration::zero()) {
                                         runtime.runUntilIdle();
                                       } else {
                                         runtime.advanceBy(d);
                                       }
                                     }};
  print("== what the engine discovers on the desktop as it starts");
  vitrail::demo::reportDiscovery(time, print);
  print("== the session, and what the engine publishes while it tracks");
  {
    vitrail::demo::TrackingReport tracking(time, print, options->engineLog);
    vitrail::steps::EngineStepPlayer engineSteps(vitrail::Vitrail::shared(), print);
    // Each client step in the scenario goes to the step player, and its result is returned to the
    // runner.
    runner.onClientStep = [&engineSteps](const lumora::platform::sim::scenario::ClientStep& step) {
      return engineSteps.play(step);
    };
    tracking.begin();
    // Steps run one at a time until the runner reports none left.
    while (runner.runNextStep()) {
    }
    print("== what the engine holds at the end");
    // Twenty virtual seconds, so that debounced work and recoveries can finish before the listing.
    tracking.summarize(kScenarioSettleTime);
    // Cleared before engineSteps leaves scope, because the callback holds a reference to it.
    runner.onClientStep = {};
  }
  // Printed after the tracking report's destructor has ended tracking and run the remaining work.
  print(runner.totalsLine());
  // stdout is flushed before the refusal message goes to stderr, so the report comes first on a
  // shared terminal.
  std::cout.flush();
  if (runner.anyRefused()) {
    // The wording follows the count: 1 gives "step was", any other count gives "steps were".
    std::cerr << "vitrail-demo: " << runner.totals().refused
              << (runner.totals().refused == 1 ? " step was" : " steps were") << " refused (see the lines marked refused)\n";
    return kStepRefused;
  }
  return 0;
}
