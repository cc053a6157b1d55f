// One precise scroll event over a card of an open preview panel, as a trackpad delivers it during
// a swipe: the simulated desktop routes it to the panel (the window under the pointer), the
// controller's local monitor adds its delta to the gesture's sum, and the event goes on to the card
// under the pointer as a Qt wheel event. Virtual runtime, 20 cards, offscreen Qt.
//
// The figure to hold it against is a 120 Hz trackpad's event interval, 8.3 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "app/preview/preview_panel_controller.h"
#include "app/qt/sim_own_window.h"
#include "app/settings/app_settings.h"
#include "engine/facade/vitrail.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora {
namespace {

namespace sim = platform::sim;

constexpr int kCards = 20;
constexpr double kScreenHeight = 900;

void BM_PreciseScrollOverACard(benchmark::State& state) {
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope(runtime);
  sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope(desktop);
  app::AppSettings settings(desktop.userDefaults(), desktop.loginItems());
  app::SimOwnWindowFactory windows(desktop);
  const std::shared_ptr<vitrail::Vitrail> engine = vitrail::Vitrail::create();
  const platform::Pid pid = desktop.launch(sim::AppSpec{"com.example.bench", "Bench"});

  std::vector<app::WindowInfo> list;
  for (int i = 0; i < kCards; ++i) {
    app::WindowInfo window;
    window.id = static_cast<std::uint32_t>(1000 + i);
    window.pid = pid;
    window.title = "Window " + std::to_string(i);
    window.frame = {{0, 0}, {1200, 800}};
    list.push_back(window);
  }
  auto controller = app::PreviewPanelController::create(
      {windows, *engine, settings,
       app::ThumbnailSource{[](app::WindowInfo) -> runtime::Task<platform::Image> { co_return nullptr; },
                            [](platform::Image image, std::uint32_t) { return image; }},
       [list](platform::RunningApplicationPtr) -> runtime::Task<std::vector<app::WindowInfo>> { co_return list; },
       nullptr});
  controller->showPreview(desktop.workspace().runningApplication(pid), list, std::nullopt);
  runtime.advanceBy(std::chrono::seconds(1));
  const QPoint centre = controller->panelView()->cardImageRect(0).center();
  const platform::Rect frame = controller->panel()->frame();
  desktop.eventsSim().movePointerTopLeft({frame.minX() + centre.x(), frame.minY() + centre.y()}, kScreenHeight);
  desktop.eventsSim().scroll({0, 0, true, platform::ScrollPhase::began});

  runtime.runUntilIdle();

  // Each event is delivered on the main executor, as the platform hands input to the main thread.
  for (auto _ : state) {
    desktop.eventsSim().scroll({0, 0.25, true, platform::ScrollPhase::changed});
    runtime.runUntilIdle();
  }
  // Every event reached the controller's sum.
  state.counters["sumPerEvent"] = controller->accumulatedSwipeDeltaY() / static_cast<double>(state.iterations());
  controller->hidePanel();
  runtime.runUntilIdle();
}
BENCHMARK(BM_PreciseScrollOverACard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
