// The preview panel as the application runs it: the production runtime (real threads) with its main
// executor driven by Qt's event loop (QtMainLoop, offscreen platform), a simulated desktop whose
// windows the engine tracks, the production window list (loadWindows), the thumbnail generator and
// the panel controller with its Qt views. Two applications have 20 and 100 windows of 1200 × 800
// points; the engine's full scan has captured every window, so each record carries a cached
// 1200 × 800 RGBA image (3.75 MiB). Settings are the defaults (200 × 130 thumbnails, animation on).
//
//   BM_HoverToPanelShown/N  from the hover timer firing to the panel shown with N cards: what the
//                           delegate does after the Dock monitor's onAppHovered (a post to the
//                           main thread, a hover task that awaits loadWindows and calls
//                           showPreview), then the main thread's turns until every card has its
//                           image, then the panel's content painted once into an image.
//   BM_RefreshRebuild       an open panel of 20 cards after one window got a new title and a new
//                           frame (the list's signature changes, the content is rebuilt): from the
//                           end of the refresh's 0.2 s debounce (its loadWindows call) to the new
//                           content with every image set and painted once.
//   BM_RefreshSkip          the same panel after only a window's image changed (a new capture in
//                           the engine's store, then a refresh): from the refresh's loadWindows call
//                           to "refresh skipped (signature unchanged)".
//   BM_OpenPanelMemory      the heap an open panel of 20 cards holds (malloc's bytes in use, mmapped
//                           blocks included), from before a fresh controller's hover to the panel
//                           shown with its images and painted, beside the bytes of the engine's
//                           cached images that the panel's window records share.
//
// Not included anywhere: the hover delay itself (0.4 s), the 0.15 s fade-in that follows the
// panel's appearance, the debounce before a refresh, captures (every record already carries its
// image: the preview freshness limit is raised so that the refresh each window list load starts
// finds every image fresh), and the compositing of the panel on a real screen.
//
// Times are wall-clock (manual timing of the measured stretch only); the counters split them:
//   load_ms        hover: from the hover timer firing until loadWindows returned (the post, the
//                  task's start, the engine's store read, window-server order and Space marks)
//   showPreview_ms hover: the showPreview call (views and cards built, panel sized and placed)
//   images_ms      hover: from showPreview's return until every card shows its image (the cards'
//                  image tasks: the generator's cached image, a copy, a smooth scale to the card)
//   rebuild_ms     refresh: from the refresh's window list load until every new card shows its image
//   paint_ms       painting the panel's content once into an image
//   loads          refresh: window list loads per change (1 when the engine's events coalesce into
//                  one refresh)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "app/preview/preview_panel_controller.h"
#include "app/preview/thumbnails/thumbnail_generator.h"
#include "app/preview/views/preview_panel_view.h"
#include "app/preview/window_info.h"
#include "app/qt/own_window.h"
#include "app/qt/qt_main_loop.h"
#include "app/qt/sim_own_window.h"
#include "app/shell/settings/app_settings.h"
#include "engine/facade/vitrail.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/production_runtime.h"
#include "runtime/spawn.h"

namespace {

using namespace lumora;
using namespace std::chrono_literals;
using app::PreviewPanelController;
using app::PreviewPanelView;
using SteadyClock = std::chrono::steady_clock;

constexpr platform::Size kWindowSize{1200, 800};
constexpr int kRefreshedCard = 5;
// Long enough that no record's image goes stale while the program runs.
constexpr double kPreviewFreshness = 24 * 3600;
constexpr auto kSpinLimit = 60s;

double msBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The desktop, the engine tracking it and what the panel controller stands on, wired as the
// application wires them. Made once, on Qt's main thread, after the QApplication.
class World {
 public:
  World() {
    for (const int count : {20, 100}) launchApp(count);
    scan();
    thumbnails = app::ThumbnailGenerator::create(*engine, settings);
    engine->setPreviewCacheDuration(kPreviewFreshness);  // after the generator set its own
  }
  ~World() { engine->endTracking(); }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Runs Qt's event loop, which drives the runtime's main executor as in the application, until
  // `done` holds. Throws when it does not within kSpinLimit.
  template <class Done>
  void spinUntil(Done done) {
    const SteadyClock::time_point deadline = SteadyClock::now() + kSpinLimit;
    const runtime::WorkItemHandle alarm = runtime.main().postAfter(kSpinLimit, [] {});  // wakes a quiet loop
    while (!done()) {
      if (SteadyClock::now() >= deadline) throw std::runtime_error("the panel did not get there in time");
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    alarm->cancel();
  }
  void spinFor(runtime::Duration duration) {
    bool over = false;
    runtime.main().postAfter(duration, [&over] { over = true; });
    spinUntil([&over] { return over; });
  }

  // A controller with the application's environment; its window list loads are marked in `loads`.
  struct Loads {
    int count = 0;
    SteadyClock::time_point lastStart;
  };
  std::shared_ptr<PreviewPanelController> makeController(Loads& loads) {
    app::ThumbnailSource source{
        [generator = thumbnails](app::WindowInfo window) { return generator->loadThumbnail(std::move(window)); },
        [generator = thumbnails](platform::Image image, std::uint32_t windowID) {
          return generator->filterDistorted(std::move(image), windowID);
        }};
    return PreviewPanelController::create(
        {windows, *engine, settings, std::move(source),
         [this, &loads](platform::RunningApplicationPtr application) {
           ++loads.count;
           loads.lastStart = SteadyClock::now();
           return app::loadWindows(*engine, std::move(application));
         },
         nullptr});
  }

  platform::RunningApplicationPtr application(int windowCount) const {
    return desktop.workspace().runningApplication(pids.at(static_cast<std::size_t>(windowCount == 20 ? 0 : 1)));
  }

  runtime::ProductionRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  app::QtMainLoop mainLoop{runtime};
  app::SimOwnWindowFactory windows{desktop};
  app::AppSettings settings{desktop.userDefaults(), desktop.loginItems()};
  std::shared_ptr<vitrail::Vitrail> engine = vitrail::Vitrail::create();
  std::shared_ptr<app::ThumbnailGenerator> thumbnails;
  std::vector<platform::Pid> pids;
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
    pids.push_back(pid);
  }

  // Tracking starts and the full scan stores (and captures) every window.
  void scan() {
    std::atomic<bool> scanned{false};
    engine->setLogHandler([this, &scanned](std::string_view, std::string_view message, std::optional<std::string_view>) {
      if (message != "Full scan complete") return;
      scanned = true;
      runtime.main().post([] {});
    });
    engine->setLogging(true);
    engine->beginTracking();
    spinUntil([&scanned] { return scanned.load(); });
    engine->setLogging(false);
    engine->setLogHandler({});
    for (const platform::Pid pid : pids) {
      for (const vitrail::CapturedWindow& window : engine->tracker().cachedWindows(pid)) {
        if (!window.cachedPreview()) throw std::runtime_error("a tracked window has no cached image");
      }
    }
  }
};

bool everyCardShowsItsImage(const PreviewPanelView& view) {
  for (int i = 0; i < view.cardCount(); ++i) {
    if (!view.cardShowsImage(i)) return false;
  }
  return true;
}

// The panel's content painted once, as the desktop paints a panel: into a clear image of its size.
void paintOnce(const PreviewPanelController& controller) {
  QWidget* content = controller.panel()->content();
  QImage image(content->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  content->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  benchmark::DoNotOptimize(image.constBits());
}

void hideAndWait(World& world, PreviewPanelController& controller) {
  controller.hidePanel();
  world.spinUntil([&controller] { return !controller.isPanelVisible(); });
}

struct HoverMarks {
  SteadyClock::time_point start, loaded, shown, imagesSet, painted;
};

// What the delegate's hover task does: the window list, then the panel unless cancelled meanwhile.
runtime::Task<void> hoverTask(vitrail::Vitrail& engine, std::shared_ptr<PreviewPanelController> controller,
                              platform::RunningApplicationPtr application, HoverMarks& marks) {
  std::vector<app::WindowInfo> windows = co_await app::loadWindows(engine, application);
  if (runtime::isCancelled()) co_return;
  marks.loaded = SteadyClock::now();
  controller->showPreview(std::move(application), std::move(windows), std::nullopt);
  marks.shown = SteadyClock::now();
}

// The hover timer fires now; returns once the panel is shown with every image and painted once.
HoverMarks hover(World& world, const std::shared_ptr<PreviewPanelController>& controller,
                 const platform::RunningApplicationPtr& application) {
  const PreviewPanelView* previous = controller->panelView();
  HoverMarks marks;
  runtime::TaskHandle<void> task;
  marks.start = SteadyClock::now();
  world.runtime.main().post([&] {
    task = runtime::spawn(world.runtime.main(), hoverTask(*world.engine, controller, application, marks));
  });
  world.spinUntil([&] {
    const PreviewPanelView* view = controller->panelView();
    return view != nullptr && view != previous && controller->isPanelVisible() && everyCardShowsItsImage(*view);
  });
  marks.imagesSet = SteadyClock::now();
  paintOnce(*controller);
  marks.painted = SteadyClock::now();
  return marks;
}

void setAverage(benchmark::State& state, const char* name, double sum) {
  state.counters[name] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
}

void BM_HoverToPanelShown(benchmark::State& state, World& world) {
  const int windowCount = static_cast<int>(state.range(0));
  const platform::RunningApplicationPtr application = world.application(windowCount);
  World::Loads loads;
  const auto controller = world.makeController(loads);
  // The first show makes the panel's window and fills the toolkit's caches: not measured.
  hover(world, controller, application);
  double load = 0, show = 0, images = 0, paint = 0;
  for (auto _ : state) {
    hideAndWait(world, *controller);
    const HoverMarks marks = hover(world, controller, application);
    state.SetIterationTime(std::chrono::duration<double>(marks.painted - marks.start).count());
    load += msBetween(marks.start, marks.loaded);
    show += msBetween(marks.loaded, marks.shown);
    images += msBetween(marks.shown, marks.imagesSet);
    paint += msBetween(marks.imagesSet, marks.painted);
  }
  state.counters["cards"] = controller->panelView()->cardCount();
  setAverage(state, "load_ms", load);
  setAverage(state, "showPreview_ms", show);
  setAverage(state, "images_ms", images);
  setAverage(state, "paint_ms", paint);
  hideAndWait(world, *controller);
}

// Refreshes of an open panel of 20 cards; the panel is shown (not measured) before the first.
class OpenPanel {
 public:
  explicit OpenPanel(World& world)
      : world_(world), application_(world.application(20)), controller_(world.makeController(loads)) {
    hover(world_, controller_, application_);
  }
  ~OpenPanel() { hideAndWait(world_, *controller_); }
  OpenPanel(const OpenPanel&) = delete;
  OpenPanel& operator=(const OpenPanel&) = delete;

  PreviewPanelController& controller() { return *controller_; }
  const platform::RunningApplicationPtr& application() const { return application_; }
  std::uint32_t refreshedWindow() const { return controller_->panelView()->cardWindow(kRefreshedCard).id; }

  World::Loads loads;

 private:
  World& world_;
  platform::RunningApplicationPtr application_;
  std::shared_ptr<PreviewPanelController> controller_;
};

void BM_RefreshRebuild(benchmark::State& state, World& world) {
  OpenPanel panel(world);
  const std::uint32_t window = panel.refreshedWindow();
  double rebuild = 0, paint = 0;
  int loads = 0;
  int change = 0;
  for (auto _ : state) {
    // The window is renamed, moved and resized; the engine notices and its events schedule the refresh.
    ++change;
    const bool odd = change % 2 != 0;
    world.desktop.setWindowTitle(window, "Renamed " + std::to_string(change));
    world.desktop.setWindowFrame(window, odd ? platform::Rect{{90, 70}, {1100, 760}} : platform::Rect{{40, 45}, kWindowSize});
    const PreviewPanelView* previous = panel.controller().panelView();
    const int loadsBefore = panel.loads.count;
    world.spinUntil([&] {
      const PreviewPanelView* view = panel.controller().panelView();
      return view != previous && everyCardShowsItsImage(*view);
    });
    const SteadyClock::time_point imagesSet = SteadyClock::now();
    const SteadyClock::time_point loadStart = panel.loads.lastStart;
    paintOnce(panel.controller());
    const SteadyClock::time_point painted = SteadyClock::now();
    state.SetIterationTime(std::chrono::duration<double>(painted - loadStart).count());
    rebuild += msBetween(loadStart, imagesSet);
    paint += msBetween(imagesSet, painted);
    // Late events of the same change would refresh again: they are let through and counted.
    world.spinFor(500ms);
    loads += panel.loads.count - loadsBefore;
  }
  setAverage(state, "rebuild_ms", rebuild);
  setAverage(state, "paint_ms", paint);
  setAverage(state, "loads", loads);
}

void BM_RefreshSkip(benchmark::State& state, World& world) {
  OpenPanel panel(world);
  const std::uint32_t window = panel.refreshedWindow();
  std::optional<SteadyClock::time_point> skipped;
  world.lineObserver = [&skipped](const std::string& line) {
    if (line == "[PreviewPanel] refresh skipped (signature unchanged)") skipped = SteadyClock::now();
  };
  const PreviewPanelView* view = panel.controller().panelView();
  for (auto _ : state) {
    // A new image of one window reaches the store; that alone schedules no refresh, so one is asked for.
    runtime::TaskHandle<platform::Image> capture =
        runtime::spawn(world.runtime.pool(), world.engine->tracker().capturePreview(window));
    world.spinUntil([&capture] { return capture.isFinished(); });
    skipped.reset();
    panel.controller().scheduleRefresh(panel.application(), PreviewPanelController::RefreshKind::eventDriven);
    world.spinUntil([&skipped] { return skipped.has_value(); });
    state.SetIterationTime(std::chrono::duration<double>(*skipped - panel.loads.lastStart).count());
  }
  world.lineObserver = nullptr;
  if (panel.controller().panelView() != view) state.SkipWithError("a refresh that changed no signature rebuilt the panel");
}

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

constexpr double kMiB = 1024.0 * 1024.0;

void BM_OpenPanelMemory(benchmark::State& state, World& world) {
  const platform::RunningApplicationPtr application = world.application(20);
  {
    // The toolkit's first panel fills its caches (fonts, glyphs, style) for good: not counted.
    World::Loads loads;
    const auto warmUp = world.makeController(loads);
    hover(world, warmUp, application);
    hideAndWait(world, *warmUp);
  }
  world.spinFor(200ms);  // posted deletions of the warm-up's views run
  for (auto _ : state) {
    const std::size_t heapBefore = heapInUse();
    const double residentBefore = residentBytes();
    World::Loads loads;
    const auto controller = world.makeController(loads);
    hover(world, controller, application);
    const double panelHeap = static_cast<double>(heapInUse()) - static_cast<double>(heapBefore);
    const double resident = residentBytes() - residentBefore;

    double engineImages = 0, thumbnails = 0;
    const PreviewPanelView& view = *controller->panelView();
    for (int i = 0; i < view.cardCount(); ++i) {
      const platform::Image& image = view.cardWindow(i).capturedWindow->cachedPreview();
      engineImages += static_cast<double>(image->rgba.size());
      const QSize area = view.cardImageRect(i).size();
      thumbnails += 4.0 * area.width() * area.height();
    }
    state.counters["cards"] = view.cardCount();
    state.counters["panelHeap_MiB"] = panelHeap / kMiB;
    state.counters["thumbnails_MiB"] = thumbnails / kMiB;
    state.counters["engineImages_MiB"] = engineImages / kMiB;
    state.counters["total_MiB"] = (panelHeap + engineImages) / kMiB;
    state.counters["residentGrowth_MiB"] = resident / kMiB;
    hideAndWait(world, *controller);
  }
}

void registerBenchmarks(World& world) {
  const auto bind = [&world](void (*bench)(benchmark::State&, World&)) {
    return [bench, &world](benchmark::State& state) { bench(state, world); };
  };
  benchmark::RegisterBenchmark("BM_HoverToPanelShown", bind(BM_HoverToPanelShown))
      ->Arg(20)
      ->Iterations(20)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_HoverToPanelShown", bind(BM_HoverToPanelShown))
      ->Arg(100)
      ->Iterations(8)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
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
