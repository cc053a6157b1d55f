// The X11 backend against what other programs use, on a real X server (Xvfb, started by the
// benchmark itself on first use):
//   BM_CaptureSharedMemory   one 1920 × 1080 window's pixels through Composite and MIT-SHM (ours)
//   BM_CaptureGetImage       the same through GetImage (how tint2 and docklike capture)
//   BM_CaptureQtGrabWindow   the same through QScreen::grabWindow
//   BM_EnumerateOurs         50 client windows with titles and frames, from a new connection (ours)
//   BM_EnumerateWnck         the same through libwnck, from a fresh screen
//   BM_RetitleToWindowChanged  a retitle set on the server until the engine publishes windowChanged:
//                            wall time (the engine coalesces for 0.1 s and debounces for 0.3 s) and
//                            allocations of the whole process meanwhile
#include <benchmark/benchmark.h>

// Before Qt's headers, whose keyword macros (signals) clash with GLib's field names.
#define WNCK_I_KNOW_THIS_IS_UNSTABLE
#include <libwnck/libwnck.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "bench/real_x_main.h"
#include "engine/facade/vitrail.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/peripherals/sim_user_defaults.h"
#include "platform/window_server.h"
#include "platform/x11/testing/test_client.h"
#include "platform/x11/testing/x_session.h"
#include "platform/x11/window_capture.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_window_server.h"
#include "runtime/production_runtime.h"

// Every allocation of the process, on any thread.
namespace {
std::atomic<std::int64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace x11 = lumora::platform::x11;
namespace xt = lumora::platform::x11::testing;
namespace rt = lumora::runtime;
using namespace std::chrono_literals;

constexpr int kCaptureWidth = 1920;
constexpr int kCaptureHeight = 1080;
constexpr int kListedWindows = 50;

// One X session for the whole program, made on first use (listing the benchmarks starts nothing).
struct Bench {
  std::unique_ptr<xt::XSession> session;
  std::unique_ptr<xt::TestClient> client;
  xcb_window_t large = 0;  // the window captured, not managed: exactly 1920 × 1080
  std::unique_ptr<x11::XConnection> connection;
  std::unique_ptr<x11::WindowCapture> capture;

  // Xvfb 2560 × 1440 with openbox.
  static xt::XSessionOptions sessionOptions() {
    xt::XSessionOptions options;
    options.width = 2560;
    options.height = 1440;
    return options;
  }

  static Bench& get() {
    static Bench bench;
    return bench;
  }

 private:
  Bench() {
    session = xt::XSession::start(sessionOptions());
    client = std::make_unique<xt::TestClient>(*session);
    client->command("many " + std::to_string(kListedWindows) + " 300 200 336699 Listed");
    large = client->newWindow(kCaptureWidth, kCaptureHeight, 0xC04020, "normal", "Large");
    client->sync();
    session->waitFor([&] { return session->connection().clientList().size() >= kListedWindows + 1; }, 60s);
    setenv("DISPLAY", session->display().c_str(), 1);
    connection = x11::XConnection::open(session->display());
    capture = std::make_unique<x11::WindowCapture>(*connection);
  }
};

// The top-level window that holds a client window (its window manager's frame).
xcb_window_t frameOf(x11::XConnection& x, xcb_window_t window) {
  for (;;) {
    const auto cookie = xcb_query_tree(x.raw(), window);
    xcb_flush(x.raw());
    auto tree = x.reply<xcb_query_tree_reply_t>(cookie.sequence, std::chrono::steady_clock::now() + 2s);
    if (!tree || tree->parent == tree->root) return window;
    window = tree->parent;
  }
}

void capture(benchmark::State& state, x11::CaptureTransport transport) {
  Bench& bench = Bench::get();
  const xcb_window_t frame = frameOf(*bench.connection, bench.large);
  for (auto _ : state) {
    auto image = bench.capture->capture(frame, {}, 2s, transport);
    if (!image) {
      state.SkipWithError("no image");
      break;
    }
    benchmark::DoNotOptimize(image);
  }
  state.SetBytesProcessed(state.iterations() * kCaptureWidth * kCaptureHeight * 4);
}

void BM_CaptureSharedMemory(benchmark::State& state) { capture(state, x11::CaptureTransport::sharedMemory); }
void BM_CaptureGetImage(benchmark::State& state) { capture(state, x11::CaptureTransport::getImage); }

void BM_CaptureQtGrabWindow(benchmark::State& state) {
  Bench& bench = Bench::get();
  static int argc = 1;
  static char name[] = "x11_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static QGuiApplication application(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  for (auto _ : state) {
    const QPixmap pixmap = screen->grabWindow(bench.large);
    if (pixmap.width() != kCaptureWidth) {
      state.SkipWithError("no image");
      break;
    }
    benchmark::DoNotOptimize(pixmap.toImage());
  }
  state.SetBytesProcessed(state.iterations() * kCaptureWidth * kCaptureHeight * 4);
}

void BM_EnumerateOurs(benchmark::State& state) {
  Bench& bench = Bench::get();
  std::size_t rows = 0;
  for (auto _ : state) {
    auto session = x11::X11Session::connect({bench.session->display(), std::nullopt, 10s, {}});
    x11::X11WindowServer windowServer(session);
    const auto list = windowServer.copyWindowInfo(lumora::platform::cglist::kOptionAll, 0);
    rows = list ? list->size() : 0;
  }
  state.counters["windows"] = static_cast<double>(rows);
}

void BM_EnumerateWnck(benchmark::State& state) {
  Bench::get();
  static bool initialised = [] {
    gdk_init(nullptr, nullptr);
    return true;
  }();
  benchmark::DoNotOptimize(initialised);
  std::size_t rows = 0;
  for (auto _ : state) {
    // A handle of its own each time: nothing of the last round is cached.
    WnckHandle* handle = wnck_handle_new(WNCK_CLIENT_TYPE_PAGER);
    WnckScreen* screen = wnck_handle_get_default_screen(handle);
    wnck_screen_force_update(screen);
    rows = 0;
    for (GList* l = wnck_screen_get_windows(screen); l != nullptr; l = l->next) {
      auto* window = WNCK_WINDOW(l->data);
      int x = 0, y = 0, w = 0, h = 0;
      wnck_window_get_geometry(window, &x, &y, &w, &h);
      benchmark::DoNotOptimize(wnck_window_get_name(window));
      benchmark::DoNotOptimize(x + y + w + h);
      ++rows;
    }
    g_object_unref(handle);
  }
  state.counters["windows"] = static_cast<double>(rows);
}

void BM_RetitleToWindowChanged(benchmark::State& state) {
  Bench& bench = Bench::get();
  rt::ProductionRuntime runtime;
  rt::ScopedRuntime scopedRuntime(runtime);
  auto session = x11::X11Session::connect({bench.session->display(), std::nullopt, 10s, {}});
  {
    x11::X11Platform platform(session, {std::make_unique<lumora::platform::sim::SimUserDefaults>(),
                                        std::make_unique<lumora::platform::sim::SimLoginItems>(), {}, {}, {}});
    lumora::platform::ScopedPlatform scopedPlatform(platform);
    auto engine = vitrail::Vitrail::create();
    std::mutex mutex;
    std::string awaited;
    // The main loop turns until the engine publishes the awaited title.
    auto subscription = engine->events().subscribe([&](const vitrail::WindowEvent& e) {
      const auto* c = e.as<vitrail::WindowEvent::WindowChanged>();
      if (c == nullptr || c->window.id() != bench.large) return;
      std::lock_guard lock(mutex);
      if (c->window.title() == awaited) runtime.quitMainLoop();
    });
    engine->beginTracking();
    runtime.runMainLoopFor(2s);
    std::int64_t allocated = 0;
    int round = 0;
    for (auto _ : state) {
      const std::string title = "Retitled " + std::to_string(++round);
      {
        std::lock_guard lock(mutex);
        awaited = title;
      }
      const std::int64_t before = allocations.load();
      bench.client->command("title " + xt::hexId(bench.large) + " " + title);
      runtime.runMainLoopFor(5s);
      allocated += allocations.load() - before;
    }
    state.counters["allocationsPerRetitle"] =
        benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
    subscription = {};
    engine->endTracking();
    session->stopReading();
    runtime.shutdown();
  }
}

BENCHMARK(BM_CaptureSharedMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureGetImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureQtGrabWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnumerateOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnumerateWnck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RetitleToWindowChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  return lumora::bench::runWithRealX(argc, argv, "x11_bench", Bench::sessionOptions());
}
