// Plays a scenario of the simulated desktop in virtual time and prints a readable account of it.
#include <iostream>
#include <string>

#include "platform/sim/scenario/scenario_loader.h"
#include "platform/sim/scenario/scenario_runner.h"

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

  ScenarioRunner runner(std::move(*loaded.scenario), [](const std::string& line) { std::cout << line << "\n"; });
  const bool allApplied = runner.run();
  std::cout.flush();
  if (!allApplied) std::cerr << "vitrail-demo: some steps did not apply (see the lines marked skipped)\n";
  return 0;
}
