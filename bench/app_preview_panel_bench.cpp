// The preview panel as the application runs it: the production runtime (real threads) with its main
// executor driven by Qt's event loop (QtMainLoop, offscreen platform), a simulated desktop whose
// windows the engine tracks, the production window list (loadWindows), the thumbnail generator and
// the panel controller with its Qt views. Two applications have 20 and 100 windows of 1200 × 800
// points; the engine's full scan has captured every window, so each record carries a cached
// 1200 × 800 RGBA image (3.66 MiB). Settings are the defaults (200 × 130 thumbnails, animation on).
//
//   BM_HoverToPanelShown/cards:N/stale:0
//       From the hover timer firing to the panel shown with N cards: what the delegate does after
//       the Dock monitor's onAppHovered (a post to the main thread, a hover task that awaits
//       loadWindows and calls showPreview), then the main thread's turns until the toolkit has
//       painted the new content with every card's image.
//   BM_HoverToPanelShown/cards:20/stale:1
//       The same while every cached image counts as stale, as each one does 5 s after its capture
//       under the generator's freshness limit: the refresh that loadWindows starts on the main
//       executor captures every window again there. The captures here are the simulator's
//       drawings, not a window server's.
//   BM_RefreshRebuild
//       An open panel of 20 cards after one window got a new title and a new frame on the desktop
//       (the list's signature changes, the content is rebuilt): from the end of the refresh's 0.2 s
//       debounce (its loadWindows call) until the new content is painted with every image.
//   BM_RefreshSkip
//       The same panel after only a window's image changed (a new capture in the engine's store,
//       then a refresh): from the refresh's loadWindows call to "refresh skipped (signature
//       unchanged)".
//   BM_OpenPanelMemory
//       The heap an open panel of 20 cards holds (malloc's bytes in use, mmapped blocks included),
//       from before a fresh controller's hover to the panel painted with its images, beside the
//       bytes of the engine's cached images that the panel's window records share.
//
// Not included: the hover delay itself (0.4 s), the 0.15 s fade-in that follows the first paint,
// the debounce before a refresh, captures (outside stale:1 the preview freshness limit is raised so
// that the refresh every window list load starts finds each image fresh), and a real screen's
// compositing. The stretch ends when the main loop returns from the pass that painted the panel,
// so whatever else that pass ran (the deletion of the previous content, say) is included.
//
// Times are wall-clock, of the measured stretch only (manual timing). Counters, per iteration:
//   load_ms        from the hover timer firing until loadWindows returned (the post, the task's
//                  start, the engine's store read, window-server order, Space marks)
//   showPreview_ms the showPreview call (views and cards built, the panel sized and placed)
//   images_ms      from showPreview's return until the toolkit starts the paint that shows every
//                  image (the cards' image tasks: the generator's image, a copy, a smooth scale)
//   rebuild_ms     from the refresh's window list load until that paint starts
//   paint_ms       that paint (the panel view and its cards into the backing store) to the end
//   paintCpuMain_ms the same in CPU time of the main thread
//   paints         the toolkit's paints of the panel over the stretch
//   pageFaults     minor page faults of the process over the stretch (first touches of memory fresh
//                  from the system, such as the buffers of full-size images)
//   cpuMain_ms     CPU time of the main thread over the stretch
//   cpuAll_ms      CPU time of every thread over the stretch (Qt converts and scales large images
//                  on its own worker threads)
//   loads          window list loads per change (1 when the engine's events make one refresh)
//   cpuMain_us     BM_RefreshSkip: CPU time of the main thread from the load to the skip line
// and for BM_OpenPanelMemory, in MiB:
//   panelHeap_MiB      the heap's growth from before the hover to the painted panel
//   thumbnails_MiB     of which the cards' scaled images (4 bytes per pixel of each image area)
//   windowPixels_MiB   and, estimated, a backing store of the panel's size (4 bytes a point at ratio 1)
//   engineImages_MiB   the engine's cached images of the 20 windows, shared, not copied
//   total_MiB          panelHeap_MiB + engineImages_MiB
//   residentGrowth_MiB the process's resident set growth over the same stretch
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "app/model/window_info.h"
#include "app/preview/preview_panel_controller.h"
#include "app/preview/views/preview_panel_view.h"
#include "app/qt/qt_main_loop.h"
#include "app/qt/sim_own_window.h"
#include "app/settings/app_settings.h"
#include "bench/panel_stage.h"
#include "engine/facade/vitrail.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/production_runtime.h"
#include "runtime/spawn.h"

namespace {

using namespace lumora;
using namespace lumora::bench;
using namespace std::chrono_literals;
using app::PreviewPanelController;
using app::PreviewPanelView;

constexpr platform::Size kWindowSize{1200, 800};
constexpr int kRefreshedCard = 5;
// Long enough that no record's image goes stale while the program runs.
constexpr double kPreviewFreshness = 24 * 3600;

// The desktop, the engine tracking it and what the panel controller stands on, wired as the
// application wires them. Made once, on Qt's main thread, after the QApplication.
class World {
 public:
  World() {
    for (const int count : {20, 100}) launchApp(count);
    // The launches' notifications are delivered before tracking starts, so that the full scan is
    // the engine's only discovery and nothing runs on once it is complete: a World made and
    // dropped at once (--benchmark_list_tests) leaves no pass behind on the pool.
    stage.spinFor(std::chrono::milliseconds(1));
    stage.trackUntilScanned();
    engine->setPreviewCacheDuration(kPreviewFreshness);  // after the generator set its own
    for (const auto& entry : pids) {
      for (const vitrail::CapturedWindow& window : engine->tracker().cachedWindows(entry.second)) {
        if (!window.cachedPreview()) throw std::runtime_error("a tracked window has no cached image");
      }
    }
  }
  ~World() { engine->endTracking(); }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  platform::RunningApplicationPtr application(int windowCount) {
    return desktop.workspace().runningApplication(pids.at(windowCount));
  }
  template <class Done>
  void spinUntil(Done done) {
    stage.spinUntil(std::move(done));
  }
  Mark mark() const { return stage.mark(); }

  runtime::ProductionRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  app::QtMainLoop mainLoop{runtime};
  app::SimOwnWindowFactory windows{desktop};
  app::AppSettings settings{desktop.userDefaults(), desktop.loginItems()};
  std::shared_ptr<vitrail::Vitrail> engine = vitrail::Vitrail::create();
  PanelStage stage{runtime, windows, settings, *engine};
  std::map<int, platform::Pid> pids;  // by window count
  // Told of every diagnostic line while set.
  std::function<void(const std::string&)> lineObserver;
  app::ScopedDiagnosticSink sink{[this](const std::string& line) {
    if (lineObserver) lineObserver(line);
  }};

 private:
  void launchApp(int windowCount) {
    const std::string name = "Documents" + std::to_string(windowCount);
    const platform::Pid pid = desktop.launch({"com.example." + name, name});
    for (int w = 0; w < windowCount; ++w) {
      platform::sim::WindowSpec window;
      window.title = name + " — document " + std::to_string(w);
      window.frame = {{40.0 + w % 20, 40.0 + w % 10}, kWindowSize};
      desktop.openWindow(pid, window);
    }
    pids[windowCount] = pid;
  }
};

void BM_HoverToPanelShown(benchmark::State& state, World& world) {
  const int windowCount = static_cast<int>(state.range(0));
  const bool stale = state.range(1) != 0;
  const platform::RunningApplicationPtr application = world.application(windowCount);
  const ScopedPreviewFreshness freshness(*world.engine, stale ? 0 : kPreviewFreshness, kPreviewFreshness);
  PanelStage::Loads loads;
  const auto controller = world.stage.makeController(loads);
  // The first show makes the panel's window and fills the toolkit's caches: not measured.
  world.stage.hover(controller, application);
  Totals totals;
  for (auto _ : state) {
    world.stage.hideAndWait(*controller);
    const HoverMarks marks = world.stage.hover(controller, application);
    state.SetIterationTime(std::chrono::duration<double>(marks.painted.wall - marks.start.wall).count());
    totals.addHover(marks);
  }
  totals.report(state);
  world.stage.hideAndWait(*controller);
}

// Refreshes of an open panel of 20 cards; the panel is shown (not measured) before the first.
class OpenPanel {
 public:
  explicit OpenPanel(World& world)
      : world_(world), application_(world.application(20)), controller_(world.stage.makeController(loads)) {
    world_.stage.hover(controller_, application_);
  }

  PreviewPanelController& controller() { return *controller_; }
  const platform::RunningApplicationPtr& application() const { return application_; }
  std::uint32_t refreshedWindow() const { return controller_->panelView()->cardWindow(kRefreshedCard).id; }

  PanelStage::Loads loads;

 private:
  World& world_;
  platform::RunningApplicationPtr application_;
  std::shared_ptr<PreviewPanelController> controller_;
};

void BM_RefreshRebuild(benchmark::State& state, World& world) {
  OpenPanel panel(world);
  const std::uint32_t window = panel.refreshedWindow();
  Totals totals;
  int change = 0;
  for (auto _ : state) {
    // The window is renamed, moved and resized; the engine notices and its events schedule the refresh.
    ++change;
    const bool odd = change % 2 != 0;
    world.desktop.setWindowTitle(window, "Renamed " + std::to_string(change));
    world.desktop.setWindowFrame(window, odd ? platform::Rect{{90, 70}, {1100, 760}} : platform::Rect{{40, 45}, kWindowSize});
    const PreviewPanelView* previous = panel.controller().panelView();
    const int loadsBefore = panel.loads.count;
    world.stage.paintWatch.reset();
    world.stage.spinUntilPaintedComplete(previous, [&panel] { return panel.controller().panelView(); });
    const Mark painted = world.mark();
    const Mark& paintStart = world.stage.paintWatch.completePaintStart();
    const Mark& loadStart = panel.loads.lastStart;
    state.SetIterationTime(std::chrono::duration<double>(painted.wall - loadStart.wall).count());
    totals.add("rebuild_ms", msBetween(loadStart.wall, paintStart.wall));
    totals.addStretch(loadStart, paintStart, painted);
    // Late events of the same change would refresh again: they are let through and counted.
    world.stage.spinFor(500ms);
    totals.add("loads", panel.loads.count - loadsBefore);
  }
  totals.report(state);
  world.stage.hideAndWait(panel.controller());
}

void BM_RefreshSkip(benchmark::State& state, World& world) {
  OpenPanel panel(world);
  const std::uint32_t window = panel.refreshedWindow();
  std::optional<Mark> skipped;
  world.lineObserver = [&world, &skipped](const std::string& line) {
    if (line == "[PreviewPanel] refresh skipped (signature unchanged)") skipped = world.mark();
  };
  const PreviewPanelView* view = panel.controller().panelView();
  Totals totals;
  for (auto _ : state) {
    // A new image of one window reaches the store; that alone schedules no refresh, so one is asked for.
    // (Captured on the main thread, so that its end wakes the loop.)
    runtime::TaskHandle<platform::Image> capture =
        runtime::spawn(world.runtime.main(), world.engine->tracker().capturePreview(window));
    world.spinUntil([&capture] { return capture.isFinished(); });
    skipped.reset();
    panel.controller().scheduleRefresh(panel.application(), PreviewPanelController::RefreshKind::eventDriven);
    world.spinUntil([&skipped] { return skipped.has_value(); });
    const Mark& start = panel.loads.lastStart;
    state.SetIterationTime(std::chrono::duration<double>(skipped->wall - start.wall).count());
    totals.add("cpuMain_us", 1e3 * (skipped->cpuMain - start.cpuMain));
  }
  world.lineObserver = nullptr;
  totals.report(state);
  world.stage.hideAndWait(panel.controller());
  if (panel.controller().panelView() != view) state.SkipWithError("a refresh that changed no signature rebuilt the panel");
}

void BM_OpenPanelMemory(benchmark::State& state, World& world) {
  const platform::RunningApplicationPtr application = world.application(20);
  {
    // The toolkit's first panel fills its caches (fonts, glyphs, style) for good: not counted.
    PanelStage::Loads loads;
    const auto warmUp = world.stage.makeController(loads);
    world.stage.hover(warmUp, application);
    world.stage.hideAndWait(*warmUp);
  }
  world.stage.spinFor(200ms);  // posted deletions of the warm-up's views run
  for (auto _ : state) {
    const double heapBefore = heapInUse();
    const double residentBefore = residentBytes();
    PanelStage::Loads loads;
    const auto controller = world.stage.makeController(loads);
    world.stage.hover(controller, application);
    const double panelHeap = heapInUse() - heapBefore;
    const double resident = residentBytes() - residentBefore;

    double engineImages = 0, thumbnails = 0;
    const PreviewPanelView& view = *controller->panelView();
    for (int i = 0; i < view.cardCount(); ++i) {
      const platform::Image& image = view.cardWindow(i).capturedWindow->cachedPreview();
      engineImages += static_cast<double>(image->rgba.size());
      const QSize area = view.cardImageRect(i).size();
      thumbnails += 4.0 * area.width() * area.height();
    }
    // The toolkit keeps a backing store of the panel window's size: one 32-bit pixel per point here.
    const QSize windowSize = controller->panel()->content()->size();
    state.counters["windowPixels_MiB"] = 4.0 * windowSize.width() * windowSize.height() / kMiB;
    state.counters["cards"] = view.cardCount();
    state.counters["panelHeap_MiB"] = panelHeap / kMiB;
    state.counters["thumbnails_MiB"] = thumbnails / kMiB;
    state.counters["engineImages_MiB"] = engineImages / kMiB;
    state.counters["total_MiB"] = (panelHeap + engineImages) / kMiB;
    state.counters["residentGrowth_MiB"] = resident / kMiB;
    world.stage.hideAndWait(*controller);
  }
}

void registerBenchmarks(World& world) {
  const auto bind = [&world](void (*bench)(benchmark::State&, World&)) {
    return [bench, &world](benchmark::State& state) {
      try {
        bench(state, world);
      } catch (const std::exception& error) {
        world.lineObserver = nullptr;
        state.SkipWithError(error.what());
      }
    };
  };
  for (const auto& [cards, stale, iterations] : {std::tuple{20, 0, 20}, std::tuple{100, 0, 8}, std::tuple{20, 1, 10}}) {
    benchmark::RegisterBenchmark("BM_HoverToPanelShown", bind(BM_HoverToPanelShown))
        ->Args({cards, stale})
        ->ArgNames({"cards", "stale"})
        ->Iterations(iterations)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_RefreshRebuild", bind(BM_RefreshRebuild))
      ->Iterations(10)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_RefreshSkip", bind(BM_RefreshSkip))
      ->Iterations(20)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_OpenPanelMemory", bind(BM_OpenPanelMemory))->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  {
    World world;
    registerBenchmarks(world);
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
