// Scenario files: any bytes load as a scenario or as an error, never a crash; the loader checks
// every reference, so the desktop of a scenario it accepts builds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/sim/scenario/scenario_desktop.h"
#include "platform/sim/scenario/scenario_loader.h"
#include "runtime/virtual_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumora;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto loaded = platform::sim::ScenarioLoader::loadString(text, "fuzz.json");
  if (!loaded) {
    fuzz::check(!loaded.error.empty(), "a refused scenario says why");
    return 0;
  }
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime(runtime);
  platform::sim::scenario::buildDesktop(loaded.scenario->desktop, runtime.now());
  return 0;
}
