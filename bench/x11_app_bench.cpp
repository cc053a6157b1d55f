// The preview panel on the real X11 desktop, the application composed in-process as it runs there:
// Qt on xcb with the runtime's main executor driven by Qt's event loop, the X11 backend behind the
// seam, the application's windows as top-level X windows, the engine tracking the session, the
// production window list, the thumbnail generator and the panel controller at the default settings
// (200 × 130 thumbnails, animation on). The program starts its own X session on first use (Xvfb
// 1920 × 1200, openbox, tint2) with two test clients: one with 20 windows of 1280 × 800, the
// application hovered, and one with 30 more, so that the engine tracks 50 windows.
//
//   BM_HoverToPanelShown/stale:0  from the hover timer firing to the panel mapped and painted with
//                                 every card's image, as the application's panel benchmark on the
//                                 simulated desktop measures it (bench/panel_stage.h); the images
//                                 are the engine's captures of its full scan
//   BM_HoverToPanelShown/stale:1  the same while every cached image counts as stale: each hover's
//                                 window list starts a refresh that captures the 20 windows again
//                                 through the X server on the pool, and every hover finds new
//                                 captures, which its cards scale
//   BM_RunningMemory              the application with the 50 windows tracked, each one's image
//                                 captured, after the panel was shown and hidden: heap in use (malloc's bytes,
//                                 mmapped blocks included) and resident set, and their growth from
//                                 before tracking started; the bytes of the engine's images
//
// Counters as in app_preview_panel_bench (load_ms, showPreview_ms, images_ms, paint_ms, cpuMain_ms,
// cpuAll_ms, paints, ...). Without Xvfb, openbox or tint2 the program says so and exits with 0.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "app/qt/qt_main_loop.h"
#include "app/settings/app_settings.h"
#include "app/x11/x11_own_window.h"
#include "bench/panel_stage.h"
#include "bench/real_x_main.h"
#include "engine/facade/vitrail.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/peripherals/sim_user_defaults.h"
#include "platform/x11/testing/test_client.h"
#include "platform/x11/testing/x_session.h"
#include "platform/x11/x11_events.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_session.h"
#include "runtime/production_runtime.h"

namespace {

using namespace lumora;
using namespace lumora::bench;
using namespace std::chrono_literals;
namespace x11 = lumora::platform::x11;
namespace xt = lumora::platform::x11::testing;

constexpr int kHoveredWindows = 20;
constexpr int kOtherWindows = 30;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;
// The thumbnail generator's own freshness limit, which the application runs with.
constexpr double kApplicationFreshness = app::ThumbnailGenerator::cacheDuration;
// Long enough that no record's image goes stale while a benchmark runs.
constexpr double kPreviewFreshness = 24 * 3600;

// The X session, its clients and the application on it; made on first use, on the main thread.
class World {
 public:
  // Xvfb 1920 × 1200, openbox and tint2.
  static xt::XSessionOptions sessionOptions() {
    xt::XSessionOptions options;
    options.width = 1920;
    options.height = 1200;
    options.dock = xt::Dock::tint2;
    return options;
  }

  World() {
    session_ = xt::XSession::start(sessionOptions());
    hovered_ = openWindows(kHoveredWindows, "documents Documents", "ff8000", "Document");
    other_ = openWindows(kOtherWindows, "sheets Sheets", "3366cc", "Sheet");
    session_->waitFor(
        [this] { return session_->connection().clientList().size() >= kHoveredWindows + kOtherWindows; }, 60s);

    setenv("DISPLAY", session_->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    qtApplication_ = std::make_unique<QApplication>(argc_, argv_);
    runtime_ = std::make_unique<runtime::ProductionRuntime>();
    runtimeScope_ = std::make_unique<runtime::ScopedRuntime>(*runtime_);
    mainLoop_ = std::make_unique<app::QtMainLoop>(*runtime_);

    x11::X11Session::Options connection;
    connection.display = session_->display();
    // The backend's points are Qt's device-independent pixels, as on the real desktop.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) connection.scale = primary->devicePixelRatio();
    backend_ = x11::X11Session::connect(std::move(connection));
    platform_ = std::make_unique<x11::X11Platform>(
        backend_, x11::X11Platform::Peripherals{std::make_unique<platform::sim::SimUserDefaults>(),
                                                std::make_unique<platform::sim::SimLoginItems>(),
                                                {},
                                                {},
                                                {}});
    platformScope_ = std::make_unique<platform::ScopedPlatform>(*platform_);
    windows_ = std::make_unique<app::X11OwnWindowFactory>();
    platform_->x11Events().setOwnWindowTest(
        [windows = windows_.get()](std::uint32_t topLevel) { return windows->isOwnTopLevel(topLevel); });
    settings_ = std::make_unique<app::AppSettings>(platform_->userDefaults(), platform_->loginItems());
    engine_ = vitrail::Vitrail::create();
    stage_ = std::make_unique<PanelStage>(*runtime_, *windows_, *settings_, *engine_);

    heapBeforeTracking = heapInUse();
    residentBeforeTracking = residentBytes();
    stage_->trackUntilScanned();
    stage_->spinUntil([this] { return trackedWindows() >= kHoveredWindows + kOtherWindows; });
  }

  ~World() {
    stage_.reset();
    if (engine_->tracker().isTracking()) engine_->endTracking();
    // The backend's reports go to the runtime, whose work reaches the platform: the reader stops,
    // then the runtime, then the platform goes.
    backend_->stopReading();
    runtime_->shutdown();
    engine_.reset();
    settings_.reset();
    windows_.reset();
    platformScope_.reset();
    platform_.reset();
    backend_.reset();
    mainLoop_.reset();
    runtimeScope_.reset();
    runtime_.reset();
    qtApplication_.reset();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  PanelStage& stage() { return *stage_; }
  vitrail::Vitrail& engine() { return *engine_; }
  platform::RunningApplicationPtr hoveredApplication() {
    return platform_->workspace().runningApplication(hovered_->pid());
  }
  // Windows the engine stores, and the bytes of their images.
  int trackedWindows() { return static_cast<int>(storedWindows().size()); }
  double engineImageBytes() {
    double bytes = 0;
    for (const vitrail::CapturedWindow& window : storedWindows()) {
      if (window.cachedPreview()) bytes += static_cast<double>(window.cachedPreview()->rgba.size());
    }
    return bytes;
  }

  double heapBeforeTracking = 0;
  double residentBeforeTracking = 0;

 private:
  // A client of its own with `count` windows of the WM_CLASS `instanceAndClass`: an application.
  std::unique_ptr<xt::TestClient> openWindows(int count, const std::string& instanceAndClass, const std::string& colour,
                                              const std::string& title) {
    auto client = std::make_unique<xt::TestClient>(*session_);
    client->command("class " + instanceAndClass);
    client->command("many " + std::to_string(count) + " " + std::to_string(kWindowWidth) + " " +
                    std::to_string(kWindowHeight) + " " + colour + " " + title);
    client->sync();
    return client;
  }
  std::vector<vitrail::CapturedWindow> storedWindows() {
    std::vector<vitrail::CapturedWindow> all;
    for (const pid_t pid : {hovered_->pid(), other_->pid()}) {
      for (vitrail::CapturedWindow& window : engine_->tracker().cachedWindows(pid)) all.push_back(std::move(window));
    }
    return all;
  }

  app::ScopedDiagnosticSink quiet_{[](const std::string&) {}};
  int argc_ = 1;
  char name_[16] = "x11_app_bench";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<xt::XSession> session_;
  std::unique_ptr<xt::TestClient> hovered_;
  std::unique_ptr<xt::TestClient> other_;
  std::unique_ptr<QApplication> qtApplication_;
  std::unique_ptr<runtime::ProductionRuntime> runtime_;
  std::unique_ptr<runtime::ScopedRuntime> runtimeScope_;
  std::unique_ptr<app::QtMainLoop> mainLoop_;
  std::shared_ptr<x11::X11Session> backend_;
  std::unique_ptr<x11::X11Platform> platform_;
  std::unique_ptr<platform::ScopedPlatform> platformScope_;
  std::unique_ptr<app::X11OwnWindowFactory> windows_;
  std::unique_ptr<app::AppSettings> settings_;
  std::shared_ptr<vitrail::Vitrail> engine_;
  std::unique_ptr<PanelStage> stage_;
};

// Made by the first benchmark that runs and ended by main, so listing the benchmarks starts nothing.
std::unique_ptr<World> theWorld;

World& world() {
  if (!theWorld) theWorld = std::make_unique<World>();
  return *theWorld;
}

void hoverToPanelShown(benchmark::State& state) {
  World& w = world();
  const bool stale = state.range(0) != 0;
  const ScopedPreviewFreshness freshness(w.engine(), stale ? 0 : kPreviewFreshness, kApplicationFreshness);
  const platform::RunningApplicationPtr application = w.hoveredApplication();
  PanelStage::Loads loads;
  const auto controller = w.stage().makeController(loads);
  // The first show makes the panel's window and fills the toolkit's caches: not measured.
  w.stage().hover(controller, application);
  Totals totals;
  for (auto _ : state) {
    w.stage().hideAndWait(*controller);
    // The refresh a stale hover started captures on the pool meanwhile: it ends before the next.
    if (stale) w.stage().spinFor(300ms);
    const HoverMarks marks = w.stage().hover(controller, application);
    state.SetIterationTime(std::chrono::duration<double>(marks.painted.wall - marks.start.wall).count());
    totals.addHover(marks);
    if (const int cards = controller->panelView()->cardCount(); cards != kHoveredWindows) {
      state.SkipWithError(("the panel shows " + std::to_string(cards) + " cards, not " +
                           std::to_string(kHoveredWindows))
                              .c_str());
      break;
    }
  }
  totals.report(state);
  w.stage().hideAndWait(*controller);
}
// A session that cannot start, or a wait that gives up, fails the benchmark with the reason.
template <void (*Body)(benchmark::State&)>
void guarded(benchmark::State& state) {
  try {
    Body(state);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void BM_HoverToPanelShown(benchmark::State& state) { guarded<hoverToPanelShown>(state); }
BENCHMARK(BM_HoverToPanelShown)
    ->ArgName("stale")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void runningMemory(benchmark::State& state) {
  World& w = world();
  PanelStage::Loads loads;
  const auto controller = w.stage().makeController(loads);
  for (auto _ : state) {
    w.stage().hover(controller, w.hoveredApplication());
    w.stage().spinFor(2s);  // at rest: whatever the hover and earlier refreshes started has ended
    state.counters["windows"] = w.trackedWindows();
    state.counters["engineImages_MiB"] = w.engineImageBytes() / kMiB;
    state.counters["heap_MiB"] = heapInUse() / kMiB;
    state.counters["heapGrowth_MiB"] = (heapInUse() - w.heapBeforeTracking) / kMiB;
    state.counters["resident_MiB"] = residentBytes() / kMiB;
    state.counters["residentGrowth_MiB"] = (residentBytes() - w.residentBeforeTracking) / kMiB;
  }
}
void BM_RunningMemory(benchmark::State& state) { guarded<runningMemory>(state); }
BENCHMARK(BM_RunningMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return lumora::bench::runWithRealX(argc, argv, "x11_app_bench", World::sessionOptions(), [] { theWorld.reset(); });
}
