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
//
//   BM_RunningMemory  the memory of the running application tracking 50 windows of 1280 × 800
//                     (10 applications of 5), every window's image captured by the full scan:
//                     heap in use (malloc's bytes, mmapped blocks included) and the resident set,
//                     before the launch and once bootstrap is done, beside the bytes of the images
//                     the engine holds. The simulated window server draws each window's picture
//                     before the launch and hands that very picture to the capture (a real one's
//                     capture is a new buffer), so the images appear as the engine's own figure,
//                     not in the heap's growth.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "app/qt/sim_own_window.h"
#include "app/shell/lifecycle/app_delegate.h"
#include "bench/process_meters.h"
#include "engine/facade/vitrail.h"
#include "engine/logging/logger.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/production_runtime.h"

namespace {

using namespace lumora;
using bench::heapInUse;
using bench::kMiB;
using bench::residentBytes;

constexpr int kApplications = 50;
constexpr int kWindowsEach = 4;

struct DesktopShape {
  int applications;
  int windowsEach;
  platform::Size windowSize;
};

std::unique_ptr<platform::sim::SimDesktop> busyDesktop(const DesktopShape& shape, bool drawn,
                                                       std::vector<platform::Pid>* pids = nullptr) {
  auto desktop = std::make_unique<platform::sim::SimDesktop>();
  for (int a = 0; a < shape.applications; ++a) {
    const std::string name = "App" + std::to_string(a);
    const auto pid = desktop->launch({"com.example." + name, name});
    if (pids != nullptr) pids->push_back(pid);
    for (int w = 0; w < shape.windowsEach; ++w) {
      platform::sim::WindowSpec window;
      window.title = name + " window " + std::to_string(w);
      window.frame = {{40.0 + 10 * w, 40.0 + 10 * a}, shape.windowSize};
      const platform::WindowNumber number = desktop->openWindow(pid, window);
      if (drawn) desktop->captureWindow(number);
    }
  }
  return desktop;
}

// The application launched on a desktop, until the engine's first full scan is complete.
class LaunchedApplication {
 public:
  LaunchedApplication(runtime::ProductionRuntime& runtime, platform::sim::SimDesktop& desktop)
      : runtime_(runtime), windows_(desktop), engine_(vitrail::Vitrail::create()) {
    engine_->setLogHandler([this](std::string_view, std::string_view message, std::optional<std::string_view>) {
      if (message == "Full scan complete") {
        scanned_ = true;
        runtime_.quitMainLoop();
      }
    });
    engine_->setLogging(true);
    delegate_ = app::AppDelegate::create({*engine_, windows_, [] {}, {}});
  }
  ~LaunchedApplication() {
    delegate_->terminate();
    engine_->setLogging(false);
    engine_->setLogHandler({});
  }
  LaunchedApplication(const LaunchedApplication&) = delete;
  LaunchedApplication& operator=(const LaunchedApplication&) = delete;

  void launchUntilBootstrapDone() {
    delegate_->applicationDidFinishLaunching();
    while (!scanned_) runtime_.runMainLoopFor(runtime::seconds(10));
  }
  vitrail::Vitrail& engine() { return *engine_; }

 private:
  runtime::ProductionRuntime& runtime_;
  app::SimOwnWindowFactory windows_;
  std::shared_ptr<vitrail::Vitrail> engine_;
  std::atomic<bool> scanned_{false};
  app::ScopedDiagnosticSink quiet_{[](const std::string&) {}};
  std::shared_ptr<app::AppDelegate> delegate_;
};

void BM_LaunchToBootstrapDone(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    runtime::ProductionRuntime runtime;
    runtime::ScopedRuntime runtimeScope(runtime);
    auto desktop = busyDesktop({kApplications, kWindowsEach, {800, 600}}, drawn);
    platform::ScopedPlatform platformScope(*desktop);
    {
      LaunchedApplication application(runtime, *desktop);
      state.ResumeTiming();
      application.launchUntilBootstrapDone();
      state.PauseTiming();
    }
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

void BM_RunningMemory(benchmark::State& state) {
  constexpr DesktopShape kShape{10, 5, {1280, 800}};
  for (auto _ : state) {
    runtime::ProductionRuntime runtime;
    runtime::ScopedRuntime runtimeScope(runtime);
    std::vector<platform::Pid> pids;
    auto desktop = busyDesktop(kShape, true, &pids);
    platform::ScopedPlatform platformScope(*desktop);
    const double heapBefore = heapInUse();
    const double residentBefore = residentBytes();
    LaunchedApplication application(runtime, *desktop);
    application.launchUntilBootstrapDone();
    runtime.runMainLoopFor(runtime::seconds(1));  // what the scan left behind settles
    double images = 0, windows = 0;
    for (const platform::Pid pid : pids) {
      for (const vitrail::CapturedWindow& window : application.engine().tracker().cachedWindows(pid)) {
        ++windows;
        if (window.cachedPreview()) images += static_cast<double>(window.cachedPreview()->rgba.size());
      }
    }
    state.counters["windows"] = windows;
    state.counters["heapGrowth_MiB"] = (heapInUse() - heapBefore) / kMiB;
    state.counters["engineImages_MiB"] = images / kMiB;
    state.counters["resident_MiB"] = residentBytes() / kMiB;
    state.counters["residentGrowth_MiB"] = (residentBytes() - residentBefore) / kMiB;
  }
}
BENCHMARK(BM_RunningMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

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
