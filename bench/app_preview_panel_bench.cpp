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
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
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
#include "app/preview/thumbnails/thumbnail_generator.h"
#include "app/preview/views/preview_panel_view.h"
#include "app/qt/own_window.h"
#include "app/qt/qt_main_loop.h"
#include "app/qt/sim_own_window.h"
#include "app/settings/app_settings.h"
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

// CPU time of the calling thread, or of every thread of the process, in milliseconds.
double cpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Page faults of the process that needed no disk: first touches of memory fresh from the system.
double minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

bool everyCardShowsItsImage(const PreviewPanelView& view) {
  for (int i = 0; i < view.cardCount(); ++i) {
    if (!view.cardShowsImage(i)) return false;
  }
  return true;
}

// Where the clocks stood at one moment, and how many times the panel had been painted.
struct Mark {
  SteadyClock::time_point wall;
  double cpuMain = 0;  // the calling (main) thread
  double cpuAll = 0;   // every thread of the process
  double faults = 0;   // minor page faults of the process
  int paints = 0;
};

// Watches the toolkit paint panel views as it repaints what is shown (the offscreen platform
// paints a shown window into its backing store as a screen's would): counts the paints and marks
// the start of each view's first paint that draws every card with its image.
class PanelPaintWatch final : public QObject {
 public:
  Mark mark() const {
    return {SteadyClock::now(), cpuMs(CLOCK_THREAD_CPUTIME_ID), cpuMs(CLOCK_PROCESS_CPUTIME_ID), minorFaults(), paints_};
  }
  // The last view painted complete since reset(); null when none was. (Views come and go, so an
  // address may return: a stretch forgets the earlier ones first.)
  const PreviewPanelView* completeView() const { return completeView_; }
  void reset() { completeView_ = nullptr; }
  const Mark& completePaintStart() const { return completePaintStart_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const auto* view = dynamic_cast<PreviewPanelView*>(watched);
    if (view == nullptr) return false;
    ++paints_;
    if (view != completeView_ && everyCardShowsItsImage(*view)) {
      completeView_ = view;
      completePaintStart_ = mark();
    }
    return false;
  }

 private:
  int paints_ = 0;
  const PreviewPanelView* completeView_ = nullptr;
  Mark completePaintStart_;
};

// The desktop, the engine tracking it and what the panel controller stands on, wired as the
// application wires them. Made once, on Qt's main thread, after the QApplication.
class World {
 public:
  World() {
    for (const int count : {20, 100}) launchApp(count);
    // The launches' notifications are delivered before tracking starts, so that the full scan is
    // the engine's only discovery and nothing runs on once it is complete: a World made and
    // dropped at once (--benchmark_list_tests) leaves no pass behind on the pool.
    spinFor(std::chrono::milliseconds(1));
    scan();
    thumbnails = app::ThumbnailGenerator::create(*engine, settings);
    engine->setPreviewCacheDuration(kPreviewFreshness);  // after the generator set its own
    QCoreApplication::instance()->installEventFilter(&paintWatch);
  }
  ~World() {
    QCoreApplication::instance()->removeEventFilter(&paintWatch);
    engine->endTracking();
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Runs Qt's event loop, which drives the runtime's main executor as in the application, until
  // `done` holds. Throws when it does not within kSpinLimit.
  template <class Done>
  void spinUntil(Done done) {
    const SteadyClock::time_point deadline = SteadyClock::now() + kSpinLimit;
    const runtime::WorkItemHandle alarm = runtime.main().postAfter(kSpinLimit, [] {});  // wakes a quiet loop
    while (!done()) {
      if (SteadyClock::now() >= deadline) throw std::runtime_error("gave up waiting after 60 s");
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    alarm->cancel();
  }
  void spinFor(runtime::Duration duration) {
    const auto over = std::make_shared<bool>(false);
    runtime.main().postAfter(duration, [over] { *over = true; });
    spinUntil([over] { return *over; });
  }

  Mark mark() const { return paintWatch.mark(); }
  // Runs the loop until `view` (when not null) has been painted with every card's image.
  void spinUntilPaintedComplete(const PreviewPanelView* previous, const std::function<const PreviewPanelView*()>& view) {
    spinUntil([&] {
      const PreviewPanelView* current = view();
      return current != nullptr && current != previous && paintWatch.completeView() == current;
    });
  }

  // A controller with the application's environment; its window list loads are marked in `loads`.
  struct Loads {
    int count = 0;
    Mark lastStart;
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
           loads.lastStart = mark();
           return app::loadWindows(*engine, std::move(application));
         },
         nullptr});
  }

  platform::RunningApplicationPtr application(int windowCount) {
    return desktop.workspace().runningApplication(pids.at(windowCount));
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
  std::map<int, platform::Pid> pids;  // by window count
  PanelPaintWatch paintWatch;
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
    for (const auto& entry : pids) {
      for (const vitrail::CapturedWindow& window : engine->tracker().cachedWindows(entry.second)) {
        if (!window.cachedPreview()) throw std::runtime_error("a tracked window has no cached image");
      }
    }
  }
};

void hideAndWait(World& world, PreviewPanelController& controller) {
  controller.hidePanel();
  world.spinUntil([&controller] { return !controller.isPanelVisible(); });
}

struct HoverMarks {
  Mark start;
  SteadyClock::time_point loaded, shown;
  Mark paintStart, painted;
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

// The hover timer fires now; returns once the panel is shown and painted with every card's image.
HoverMarks hover(World& world, const std::shared_ptr<PreviewPanelController>& controller,
                 const platform::RunningApplicationPtr& application) {
  const PreviewPanelView* previous = controller->panelView();
  HoverMarks marks;
  runtime::TaskHandle<void> task;
  world.paintWatch.reset();
  marks.start = world.mark();
  world.runtime.main().post([&] {
    task = runtime::spawn(world.runtime.main(), hoverTask(*world.engine, controller, application, marks));
  });
  world.spinUntilPaintedComplete(previous, [&controller] { return controller->panelView(); });
  marks.painted = world.mark();
  marks.paintStart = world.paintWatch.completePaintStart();
  return marks;
}

// Sums of a measured stretch's figures over the iterations, reported as averages per iteration.
class Totals {
 public:
  void add(const char* name, double value) { sums_[name] += value; }
  // CPU time and paints from `from` to `to`; the wall time of the complete paint from its start.
  void addStretch(const Mark& from, const Mark& paintStart, const Mark& to) {
    add("cpuMain_ms", to.cpuMain - from.cpuMain);
    add("cpuAll_ms", to.cpuAll - from.cpuAll);
    add("paints", to.paints - from.paints);
    add("pageFaults", to.faults - from.faults);
    add("paint_ms", msBetween(paintStart.wall, to.wall));
    add("paintCpuMain_ms", to.cpuMain - paintStart.cpuMain);
  }
  void report(benchmark::State& state) const {
    for (const auto& [name, sum] : sums_) state.counters[name] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
  }

 private:
  std::map<std::string, double> sums_;
};

// The engine's preview freshness limit for a scope.
class ScopedPreviewFreshness {
 public:
  ScopedPreviewFreshness(vitrail::Vitrail& engine, double seconds) : engine_(engine) {
    engine_.setPreviewCacheDuration(seconds);
  }
  ~ScopedPreviewFreshness() { engine_.setPreviewCacheDuration(kPreviewFreshness); }
  ScopedPreviewFreshness(const ScopedPreviewFreshness&) = delete;
  ScopedPreviewFreshness& operator=(const ScopedPreviewFreshness&) = delete;

 private:
  vitrail::Vitrail& engine_;
};

void BM_HoverToPanelShown(benchmark::State& state, World& world) {
  const int windowCount = static_cast<int>(state.range(0));
  const bool stale = state.range(1) != 0;
  const platform::RunningApplicationPtr application = world.application(windowCount);
  const ScopedPreviewFreshness freshness(*world.engine, stale ? 0 : kPreviewFreshness);
  World::Loads loads;
  const auto controller = world.makeController(loads);
  // The first show makes the panel's window and fills the toolkit's caches: not measured.
  hover(world, controller, application);
  Totals totals;
  for (auto _ : state) {
    hideAndWait(world, *controller);
    const HoverMarks marks = hover(world, controller, application);
    state.SetIterationTime(std::chrono::duration<double>(marks.painted.wall - marks.start.wall).count());
    totals.add("load_ms", msBetween(marks.start.wall, marks.loaded));
    totals.add("showPreview_ms", msBetween(marks.loaded, marks.shown));
    totals.add("images_ms", msBetween(marks.shown, marks.paintStart.wall));
    totals.addStretch(marks.start, marks.paintStart, marks.painted);
  }
  totals.report(state);
  hideAndWait(world, *controller);
}

// Refreshes of an open panel of 20 cards; the panel is shown (not measured) before the first.
class OpenPanel {
 public:
  explicit OpenPanel(World& world)
      : world_(world), application_(world.application(20)), controller_(world.makeController(loads)) {
    hover(world_, controller_, application_);
  }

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
    world.paintWatch.reset();
    world.spinUntilPaintedComplete(previous, [&panel] { return panel.controller().panelView(); });
    const Mark painted = world.mark();
    const Mark& paintStart = world.paintWatch.completePaintStart();
    const Mark& loadStart = panel.loads.lastStart;
    state.SetIterationTime(std::chrono::duration<double>(painted.wall - loadStart.wall).count());
    totals.add("rebuild_ms", msBetween(loadStart.wall, paintStart.wall));
    totals.addStretch(loadStart, paintStart, painted);
    // Late events of the same change would refresh again: they are let through and counted.
    world.spinFor(500ms);
    totals.add("loads", panel.loads.count - loadsBefore);
  }
  totals.report(state);
  hideAndWait(world, panel.controller());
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
  hideAndWait(world, panel.controller());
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
    // The toolkit keeps a backing store of the panel window's size: one 32-bit pixel per point here.
    const QSize windowSize = controller->panel()->content()->size();
    state.counters["windowPixels_MiB"] = 4.0 * windowSize.width() * windowSize.height() / kMiB;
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
