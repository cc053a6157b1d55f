// Plays a scenario of the simulated desktop in virtual time and prints a readable account of it.
#include <iostream>
#include <string>

#include "platform/sim/scenario/scenario_loader.h"
#include "platform/sim/scenario/scenario_runner.h"
#include "tools/vitrail-demo/discovery_report.h"
#include "tools/vitrail-demo/tracking_report.h"

namespace {

int usage() {
  std::cerr << "usage: vitrail-demo <scenario.json>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return usage();
  using lumora::platform::sim::ScenarioLoader;
  using lumora::platform::sim::ScenarioRunner;

  auto loaded = ScenarioLoader::loadFile(argv[1]);
  if (!loaded) {
    std::cerr << "vitrail-demo: " << loaded.error << "\n";
    return 1;
  }

  const auto print = [](const std::string& line) { std::cout << line << "\n"; };
  ScenarioRunner runner(std::move(*loaded.scenario), print);
  print("== what the engine discovers on the desktop as it starts");
  vitrail::demo::reportDiscovery(runner.runtime(), print);
  print("== the session, and what the engine publishes while it tracks");
  bool allApplied = false;
  {
    vitrail::demo::TrackingReport tracking(runner.runtime(), print);
    tracking.begin();
    allApplied = runner.run();
    print("== what the engine holds at the end");
    tracking.summarize();
  }
  std::cout.flush();
  if (!allApplied) std::cerr << "vitrail-demo: some steps did not apply (see the lines marked skipped)\n";
  return 0;
}
