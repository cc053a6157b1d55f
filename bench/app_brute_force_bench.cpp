// The accessibility lookup for a window on another Space (`AXBruteForceService::elementForWindow`):
// 1,000 remote-token element creations and a role read for each element that exists, on the
// simulated desktop. The desktop's accessibility is metered, so the lookup's own cost is told apart
// from the simulator's.
//
// Counters, per lookup:
//   axCalls           accessibility calls the lookup made (creations included)
//   wall_us           wall time, simulator included
//   simulator_us      time inside the simulated desktop's accessibility calls
//   lookup_us         the rest: the lookup's own work (tokens, the loop, the role checks), less the
//                     meter's own cost
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/activation/ax_brute_force_service.h"
#include "app/model/sky_light_loader.h"
#include "bench/metering.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/testing/forwarding_platform.h"
#include "runtime/virtual_runtime.h"

namespace lumora {
namespace {

namespace sim = platform::sim;
using bench::Meter;
using bench::MeteredAccessibility;
using bench::SteadyClock;

constexpr int kWindows = 10;

class MeteredDesktop final : public platform::testing::ForwardingPlatform {
 public:
  explicit MeteredDesktop(platform::Platform& desktop)
      : ForwardingPlatform(desktop), accessibility_(desktop.accessibility(), meter) {}
  platform::Accessibility& accessibility() override { return accessibility_; }

  Meter meter;

 private:
  MeteredAccessibility accessibility_;
};

// One application with ten windows, two of them reachable only by remote token; the lookup asks
// for the last one, so every element id is tried and every window element read.
void BM_ElementForWindow(benchmark::State& state) {
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope(runtime);
  sim::SimDesktop desktop;
  MeteredDesktop metered(desktop);
  platform::ScopedPlatform platformScope(metered);
  const platform::Pid pid = desktop.launch(sim::AppSpec{"com.example.bench", "Bench"});
  platform::WindowNumber target = 0;
  for (int w = 0; w < kWindows; ++w) {
    sim::WindowSpec window;
    window.title = "Window " + std::to_string(w);
    window.listedInWindows = w >= 2;
    target = desktop.openWindow(pid, window);
  }
  const app::SkyLightLoader loader;
  const double meterOutsideNs = bench::meterCostOutsideNs();
  metered.meter = Meter{};

  const SteadyClock::time_point start = SteadyClock::now();
  for (auto _ : state) benchmark::DoNotOptimize(app::AXBruteForceService::elementForWindow(target, pid, loader));
  const std::chrono::duration<double, std::micro> wall = SteadyClock::now() - start;

  const auto lookups = static_cast<double>(state.iterations());
  const double calls = static_cast<double>(metered.meter.calls);
  const double inside = std::chrono::duration<double, std::micro>(metered.meter.inside).count();
  state.counters["axCalls"] = calls / lookups;
  state.counters["wall_us"] = wall.count() / lookups;
  state.counters["simulator_us"] = inside / lookups;
  state.counters["lookup_us"] = (wall.count() - inside - calls * meterOutsideNs / 1000) / lookups;
}
BENCHMARK(BM_ElementForWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumora

BENCHMARK_MAIN();
