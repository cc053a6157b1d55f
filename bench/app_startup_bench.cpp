// From launch to bootstrap done: the application delegate launches on a simulated desktop with
// 50 regular applications of 4 windows each, under the production runtime (real threads) and
// Qt's offscreen platform, and the clock stops when the engine's first full scan has stored
// every application ("Full scan complete"). The QApplication is made once, outside the timing;
// its own start-up, a fresh process's share, is reported apart in the context (qt_application_start_ms).
//
//   BM_LaunchToBootstrapDone/drawn:1  the desktop's windows are drawn before the launch, as a screen
//                                     shows them before any application looks: the scan's captures
//                                     hand out the pictures the desktop already has
//   BM_LaunchToBootstrapDone/drawn:0  nothing drawn yet: the scan's first capture of each window
//                                     draws its picture (800 × 600 RGBA, 1.83 MiB, into memory fresh
//                                     from the system), a cost of the simulated window server
#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <string>

#include "app/diagnostics/diagnostic_output.h"
#include "app/qt/sim_own_window.h"
#include "app/shell/lifecycle/app_delegate.h"
#include "engine/facade/vitrail.h"
#include "engine/logging/logger.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/production_runtime.h"

namespace {

using namespace lumora;

constexpr int kApplications = 50;
constexpr int kWindowsEach = 4;

std::unique_ptr<platform::sim::SimDesktop> busyDesktop(bool drawn) {
  auto desktop = std::make_unique<platform::sim::SimDesktop>();
  for (int a = 0; a < kApplications; ++a) {
    const std::string name = "App" + std::to_string(a);
    const auto pid = desktop->launch({"com.example." + name, name});
    for (int w = 0; w < kWindowsEach; ++w) {
      platform::sim::WindowSpec window;
      window.title = name + " window " + std::to_string(w);
      window.frame = {{40.0 + 10 * w, 40.0 + 10 * a}, {800, 600}};
      const platform::WindowNumber number = desktop->openWindow(pid, window);
      if (drawn) desktop->captureWindow(number);
    }
  }
  return desktop;
}

void BM_LaunchToBootstrapDone(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    runtime::ProductionRuntime runtime;
    runtime::ScopedRuntime runtimeScope(runtime);
    auto desktop = busyDesktop(drawn);
    platform::ScopedPlatform platformScope(*desktop);
    app::SimOwnWindowFactory windows(*desktop);
    auto engine = vitrail::Vitrail::create();
    std::atomic<bool> scanned{false};
    engine->setLogHandler([&](std::string_view, std::string_view message, std::optional<std::string_view>) {
      if (message == "Full scan complete") {
        scanned = true;
        runtime.quitMainLoop();
      }
    });
    engine->setLogging(true);
    app::ScopedDiagnosticSink quiet([](const std::string&) {});
    auto delegate = app::AppDelegate::create({*engine, windows, [] {}, {}});
    state.ResumeTiming();

    delegate->applicationDidFinishLaunching();
    while (!scanned) runtime.runMainLoopFor(runtime::seconds(10));

    state.PauseTiming();
    delegate->terminate();
    engine->setLogging(false);
    engine->setLogHandler({});
    state.ResumeTiming();
  }
  state.counters["windows"] = kApplications * kWindowsEach;
}
BENCHMARK(BM_LaunchToBootstrapDone)
    ->ArgName("drawn")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const auto start = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  const auto qtStart = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("qt_application_start_ms", std::to_string(qtStart));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
