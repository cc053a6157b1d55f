#pragma once

// What the preview panel benchmarks stand on, whichever desktop is behind the seam: the clocks of
// a measured stretch, a watch on the toolkit's paints of panel views, Qt's event loop driving the
// runtime's main executor as in the application, the thumbnail generator and panel controllers
// wired as the application wires them, and a hover as the delegate makes one.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/model/window_info.h"
#include "app/preview/preview_panel_controller.h"
#include "app/preview/thumbnails/thumbnail_generator.h"
#include "app/preview/views/preview_panel_view.h"
#include "app/qt/own_window.h"
#include "app/settings/app_settings.h"
#include "bench/process_meters.h"
#include "engine/facade/vitrail.h"
#include "runtime/production_runtime.h"
#include "runtime/spawn.h"

namespace lumora::bench {

inline constexpr auto kSpinLimit = std::chrono::seconds(60);

inline double msBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

inline bool everyCardShowsItsImage(const app::PreviewPanelView& view) {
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

// Watches the toolkit paint panel views as it repaints what is shown (on screen, or into the
// offscreen platform's backing store as a screen's would be): counts the paints and marks the start
// of each view's first paint that draws every card with its image.
class PanelPaintWatch final : public QObject {
 public:
  Mark mark() const {
    return {SteadyClock::now(), cpuMs(CLOCK_THREAD_CPUTIME_ID), cpuMs(CLOCK_PROCESS_CPUTIME_ID), minorFaults(), paints_};
  }
  // The last view painted complete since reset(); null when none was. (Views come and go, so an
  // address may return: a stretch forgets the earlier ones first.)
  const app::PreviewPanelView* completeView() const { return completeView_; }
  void reset() { completeView_ = nullptr; }
  const Mark& completePaintStart() const { return completePaintStart_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const auto* view = dynamic_cast<app::PreviewPanelView*>(watched);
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
  const app::PreviewPanelView* completeView_ = nullptr;
  Mark completePaintStart_;
};

struct HoverMarks {
  Mark start;
  SteadyClock::time_point loaded, shown;
  Mark paintStart, painted;
};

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
  // The stretch of a hover: the window list load, showPreview, the images, the complete paint.
  void addHover(const HoverMarks& marks) {
    add("load_ms", msBetween(marks.start.wall, marks.loaded));
    add("showPreview_ms", msBetween(marks.loaded, marks.shown));
    add("images_ms", msBetween(marks.shown, marks.paintStart.wall));
    addStretch(marks.start, marks.paintStart, marks.painted);
  }
  void report(benchmark::State& state) const {
    for (const auto& [name, sum] : sums_) state.counters[name] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
  }

 private:
  std::map<std::string, double> sums_;
};

// The engine, the thumbnail generator and panel controllers on the main thread of a running
// application (after its QApplication, on Qt's main thread), and the loop that drives them.
class PanelStage {
 public:
  // The window list loads of a controller: how many, and when the last one started.
  struct Loads {
    int count = 0;
    Mark lastStart;
  };

  PanelStage(runtime::ProductionRuntime& runtime, app::OwnWindowFactory& windows, app::AppSettings& settings,
             vitrail::Vitrail& engine)
      : runtime_(runtime), windows_(windows), settings_(settings), engine_(engine) {
    QCoreApplication::instance()->installEventFilter(&paintWatch);
  }
  ~PanelStage() { QCoreApplication::instance()->removeEventFilter(&paintWatch); }
  PanelStage(const PanelStage&) = delete;
  PanelStage& operator=(const PanelStage&) = delete;

  // Runs Qt's event loop, which drives the runtime's main executor as in the application, until
  // `done` holds. Throws when it does not within kSpinLimit.
  template <class Done>
  void spinUntil(Done done) {
    const SteadyClock::time_point deadline = SteadyClock::now() + kSpinLimit;
    const runtime::WorkItemHandle alarm = runtime_.main().postAfter(kSpinLimit, [] {});  // wakes a quiet loop
    while (!done()) {
      if (SteadyClock::now() >= deadline) throw std::runtime_error("gave up waiting after 60 s");
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    alarm->cancel();
  }
  void spinFor(runtime::Duration duration) {
    const auto over = std::make_shared<bool>(false);
    runtime_.main().postAfter(duration, [over] { *over = true; });
    spinUntil([over] { return *over; });
  }

  // Tracking starts and the engine's full scan stores (and captures) every window; then the
  // thumbnail generator follows the engine, as in the application.
  void trackUntilScanned() {
    std::atomic<bool> scanned{false};
    engine_.setLogHandler([this, &scanned](std::string_view, std::string_view message, std::optional<std::string_view>) {
      if (message != "Full scan complete") return;
      scanned = true;
      runtime_.main().post([] {});
    });
    engine_.setLogging(true);
    engine_.beginTracking();
    spinUntil([&scanned] { return scanned.load(); });
    engine_.setLogging(false);
    engine_.setLogHandler({});
    thumbnails_ = app::ThumbnailGenerator::create(engine_, settings_);
  }

  Mark mark() const { return paintWatch.mark(); }
  // Runs the loop until the view `view` answers (when not null and not `previous`) has been painted
  // with every card's image.
  void spinUntilPaintedComplete(const app::PreviewPanelView* previous,
                                const std::function<const app::PreviewPanelView*()>& view) {
    spinUntil([&] {
      const app::PreviewPanelView* current = view();
      return current != nullptr && current != previous && paintWatch.completeView() == current;
    });
  }

  // A controller with the application's environment; its window list loads are marked in `loads`.
  std::shared_ptr<app::PreviewPanelController> makeController(Loads& loads) {
    app::ThumbnailSource source{
        [generator = thumbnails_](app::WindowInfo window) { return generator->loadThumbnail(std::move(window)); },
        [generator = thumbnails_](platform::Image image, std::uint32_t windowID) {
          return generator->filterDistorted(std::move(image), windowID);
        }};
    return app::PreviewPanelController::create(
        {windows_, engine_, settings_, std::move(source),
         [this, &loads](platform::RunningApplicationPtr application) {
           ++loads.count;
           loads.lastStart = mark();
           return app::loadWindows(engine_, std::move(application));
         },
         nullptr});
  }

  // The hover timer fires now (what the delegate does after the Dock monitor's onAppHovered: a post
  // to the main thread, a hover task that awaits the window list and shows the panel); returns once
  // the panel is shown and painted with every card's image.
  HoverMarks hover(const std::shared_ptr<app::PreviewPanelController>& controller,
                   const platform::RunningApplicationPtr& application) {
    const app::PreviewPanelView* previous = controller->panelView();
    HoverMarks marks;
    runtime::TaskHandle<void> task;
    paintWatch.reset();
    marks.start = mark();
    runtime_.main().post(
        [&] { task = runtime::spawn(runtime_.main(), hoverTask(engine_, controller, application, marks)); });
    spinUntilPaintedComplete(previous, [&controller] { return controller->panelView(); });
    marks.painted = mark();
    marks.paintStart = paintWatch.completePaintStart();
    return marks;
  }

  void hideAndWait(app::PreviewPanelController& controller) {
    controller.hidePanel();
    spinUntil([&controller] { return !controller.isPanelVisible(); });
  }

  PanelPaintWatch paintWatch;

 private:
  // What the delegate's hover task does: the window list, then the panel unless cancelled meanwhile.
  static runtime::Task<void> hoverTask(vitrail::Vitrail& engine, std::shared_ptr<app::PreviewPanelController> controller,
                                       platform::RunningApplicationPtr application, HoverMarks& marks) {
    std::vector<app::WindowInfo> windows = co_await app::loadWindows(engine, application);
    if (runtime::isCancelled()) co_return;
    marks.loaded = SteadyClock::now();
    controller->showPreview(std::move(application), std::move(windows), std::nullopt);
    marks.shown = SteadyClock::now();
  }

  runtime::ProductionRuntime& runtime_;
  app::OwnWindowFactory& windows_;
  app::AppSettings& settings_;
  vitrail::Vitrail& engine_;
  std::shared_ptr<app::ThumbnailGenerator> thumbnails_;
};

// The engine's preview freshness limit for a scope, `restored` after it.
class ScopedPreviewFreshness {
 public:
  ScopedPreviewFreshness(vitrail::Vitrail& engine, double seconds, double restored)
      : engine_(engine), restored_(restored) {
    engine_.setPreviewCacheDuration(seconds);
  }
  ~ScopedPreviewFreshness() { engine_.setPreviewCacheDuration(restored_); }
  ScopedPreviewFreshness(const ScopedPreviewFreshness&) = delete;
  ScopedPreviewFreshness& operator=(const ScopedPreviewFreshness&) = delete;

 private:
  vitrail::Vitrail& engine_;
  double restored_;
};

}  // namespace lumora::bench
