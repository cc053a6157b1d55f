// The window tracker under load, on the simulated desktop in virtual time (single-threaded and
// deterministic, so every figure is CPU cost, never waiting).
//
// Throughput: 50 applications with 4 windows each. Every iteration is one round: each application
// gets one notification, then virtual time passes the watchers' coalescing and the tracker's
// debounce. The same rounds are measured along the notification's road, one stage more each time:
//   BM_SimDelivery       the desktop delivers "AXTitleChanged" to observers of our own
//   BM_WatcherDelivery   the engine's watchers coalesce it into an AccessibilityEvent
//   BM_TrackerEndToEnd   the started tracker handles the event on its accessibility queue,
//                        debounces it, updates the store and publishes windowChanged
//   BM_TrackerDirect     the engine alone: minimize and restore events handed straight to
//                        handleAccessibilityEvent (no desktop change, no delivery, no watcher)
// The engine's cost per notification is the end-to-end figure less the desktop's.
//
// Burst: 10,000 notifications of five kinds from the 50 applications in one instant, then the
// quiet period. BM_TrackerBurst goes through the watchers; BM_TrackerBurstUncoalesced hands every
// notification to the tracker as it is delivered, so that nothing is coalesced before the debounce.
//
// Memory: BM_WindowRecordMemory stores 1,000 records without images and counts the heap they hold,
// through the counting operator new/delete of this program.
//
// Counters:
//   wallPerNotification_ns, cpuPerNotification_ns  time per notification (the items/s figure is the
//                                                  wall-clock rate)
//   allocationsPerNotification  operator new calls, the desktop's included
//   eventsPerNotification   what the stage at the end of the road saw per notification sent
//   axCallsPerNotification  accessibility calls the desktop answered (the tracker reads the window
//                           number and attributes of the notified window)
//   notifications, pendingAfterBurst, pendingAfterDrain, eventsPublished  per burst
//   sizeofCapturedWindow, heapPerWindow_B, allocationsPerWindow, heapFor1000Windows_KiB

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/accessibility/private_accessibility.h"
#include "engine/model/captured_window.h"
#include "engine/permissions/screen_recording_answer.h"
#include "engine/repository/window_repository.h"
#include "engine/tracker/window_tracker.h"
#include "engine/watchers/accessibility_event.h"
#include "engine/watchers/accessibility_watcher.h"
#include "engine/watchers/accessibility_watcher_manager.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_element.h"
#include "runtime/spawn.h"
#include "runtime/subscription.h"
#include "runtime/virtual_runtime.h"

// ---------------------------------------------------------------------------------------------
// Counting allocator: every allocation of this program carries its size in a header, so that the
// heap held at any moment is known. Counted per thread, without atomic operations that would tax
// the throughput figures: every benchmark here runs on the benchmark's thread. Over-aligned
// allocations keep the library's own operators and are not counted; records and the store make
// none.

namespace {

struct HeapCount {
  std::int64_t liveBytes = 0;
  std::int64_t liveAllocations = 0;
  // Ever made.
  std::int64_t allocations = 0;
};

thread_local HeapCount threadHeap;

// Keeps the block that follows it as aligned as malloc's own.
constexpr std::size_t kHeaderSize = alignof(std::max_align_t);

void* countedAllocate(std::size_t size) noexcept {
  void* block = std::malloc(kHeaderSize + size);
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  threadHeap.liveBytes += static_cast<std::int64_t>(size);
  ++threadHeap.liveAllocations;
  ++threadHeap.allocations;
  return static_cast<char*>(block) + kHeaderSize;
}

void countedRelease(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeaderSize;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  threadHeap.liveBytes -= static_cast<std::int64_t>(size);
  --threadHeap.liveAllocations;
  std::free(block);
}

void* countedAllocateOrThrow(std::size_t size) {
  if (void* pointer = countedAllocate(size)) return pointer;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return countedAllocateOrThrow(size); }
void* operator new[](std::size_t size) { return countedAllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocate(size); }
void operator delete(void* pointer) noexcept { countedRelease(pointer); }
void operator delete[](void* pointer) noexcept { countedRelease(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { countedRelease(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { countedRelease(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { countedRelease(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { countedRelease(pointer); }

namespace {

namespace platform = lumora::platform;
namespace runtime = lumora::runtime;
namespace sim = lumora::platform::sim;
using vitrail::AccessibilityEvent;
using vitrail::AccessibilityWatcher;
using vitrail::AXElement;
using vitrail::WindowEvent;
using vitrail::WindowTracker;
using Kind = AccessibilityEvent::Kind;
using SteadyClock = std::chrono::steady_clock;

constexpr int kApplications = 50;
constexpr int kWindowsPerApplication = 4;
// What a round waits for: the watchers' coalescing, then the tracker's debounce, with room to spare.
constexpr runtime::Duration kRoundQuiet =
    AccessibilityWatcher::kCoalescingDelay + WindowTracker::kDebounceInterval + runtime::seconds(0.1);

// ---------------------------------------------------------------------------------------------
// The desktop

// One window and the changes the benchmarks make to it. Every change counts, and the count sets
// the new value, so that each change gives the window a title or frame it did not have just before
// (a burst's last value differs from the one before the burst, too).
struct BenchWindow {
  platform::WindowNumber number = 0;
  AXElement element;
  std::string openedTitle;
  platform::Rect openedFrame;
  unsigned retitles = 0;
  unsigned moves = 0;
  unsigned resizes = 0;
};

struct BenchApplication {
  platform::Pid pid = 0;
  std::vector<BenchWindow> windows;
};

// The simulated desktop on virtual time, installed as the process's runtime and platform, with
// kApplications regular applications of kWindowsPerApplication windows each.
struct BenchDesktop {
  // The screen-recording answer is kept for the process's life; each desktop gives its own.
  BenchDesktop() {
    vitrail::ScreenRecordingAnswer::forget();
    for (int a = 0; a < kApplications; ++a) {
      const std::string name = "Bench" + std::to_string(a);
      sim::AppSpec app;
      app.bundleID = "com.example." + name;
      app.name = name;
      BenchApplication& launched = applications.emplace_back();
      launched.pid = desktop.launch(app);
      for (int w = 0; w < kWindowsPerApplication; ++w) {
        sim::WindowSpec spec;
        spec.title = name + " document " + std::to_string(w);
        spec.frame = {{100.0 + 40.0 * w, 60.0 + 5.0 * a}, {800, 600}};
        BenchWindow& window = launched.windows.emplace_back();
        window.number = desktop.openWindow(launched.pid, spec);
        const std::uint64_t elementNumber = *desktop.window(window.number)->spec.elementNumber;
        window.element = *vitrail::axCreateElementFromToken(launched.pid, elementNumber);
        window.openedTitle = spec.title;
        window.openedFrame = spec.frame;
      }
    }
    runtime.runUntilIdle();
  }
  ~BenchDesktop() { vitrail::ScreenRecordingAnswer::forget(); }
  BenchDesktop(const BenchDesktop&) = delete;
  BenchDesktop& operator=(const BenchDesktop&) = delete;

  void retitle(BenchWindow& window) {
    desktop.setWindowTitle(window.number, window.openedTitle + " v" + std::to_string(++window.retitles));
  }
  void move(BenchWindow& window) {
    ++window.moves;
    desktop.setWindowFrame(window.number, frameOf(window));
  }
  void resize(BenchWindow& window) {
    ++window.resizes;
    desktop.setWindowFrame(window.number, frameOf(window));
  }

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  std::vector<BenchApplication> applications;

 private:
  static platform::Rect frameOf(const BenchWindow& window) {
    platform::Rect frame = window.openedFrame;
    frame.origin.x += window.moves % 64;
    frame.size.width += window.resizes % 64;
    return frame;
  }
};

// Observers of our own on every application, registered for the notifications the engine's
// watchers register; each delivery goes to `handler`.
class OwnObservers {
 public:
  using Handler = std::function<void(platform::Pid, const platform::Element&, const std::string&)>;

  OwnObservers(BenchDesktop& world, Handler handler) : handler_(std::move(handler)) {
    platform::Accessibility& accessibility = world.desktop.accessibility();
    for (const BenchApplication& application : world.applications) {
      auto callback = [this](platform::Pid pid, const platform::Element& element, const std::string& notification,
                             void*) { handler_(pid, element, notification); };
      platform::AXResult<std::shared_ptr<platform::AXObserver>> created =
          accessibility.createObserver(application.pid, callback);
      if (!created.ok() || !created.value) {
        throw std::runtime_error("the desktop refused an observer for pid " + std::to_string(application.pid));
      }
      Registration& registration = registrations_.emplace_back(
          Registration{std::move(created.value), accessibility.createApplication(application.pid)});
      for (const char* notification : vitrail::kWatchedNotifications) {
        registration.observer->addNotification(registration.application, notification, this);
      }
      registration.observer->setScheduledOnMainRunLoop(true);
    }
  }
  ~OwnObservers() {
    for (const Registration& registration : registrations_) {
      for (const char* notification : vitrail::kWatchedNotifications) {
        registration.observer->removeNotification(registration.application, notification);
      }
      registration.observer->setScheduledOnMainRunLoop(false);
    }
  }
  OwnObservers(const OwnObservers&) = delete;
  OwnObservers& operator=(const OwnObservers&) = delete;

 private:
  struct Registration {
    std::shared_ptr<platform::AXObserver> observer;
    platform::Element application;
  };

  Handler handler_;
  std::vector<Registration> registrations_;
};

// A tracker over the world that counts what it publishes. Stopped, with its tasks run out, before
// the world goes: tasks in flight hold it.
class TrackerUnderTest {
 public:
  explicit TrackerUnderTest(BenchDesktop& world)
      : tracker(WindowTracker::create()),
        world_(world),
        subscription_(tracker->events().subscribe([this](const WindowEvent& event) {
          ++published;
          if (event.kind() == WindowEvent::Kind::windowChanged) ++changed;
        })) {}
  ~TrackerUnderTest() {
    tracker->stopTracking();
    world_.runtime.runUntilIdle();
  }
  TrackerUnderTest(const TrackerUnderTest&) = delete;
  TrackerUnderTest& operator=(const TrackerUnderTest&) = delete;

  // Started, with its full scan done and every deferred pass run.
  void startAndSettle() {
    tracker->startTracking();
    settle();
  }
  // The store filled by a full scan; no watchers, so only events handed over directly arrive.
  void scanWithoutTracking() {
    runtime::spawn(world_.runtime.main(), tracker->performFullScan());
    settle();
  }
  // An error text when the store does not hold every window of the world.
  std::optional<std::string> storeProblem() const {
    const std::size_t stored = tracker->repository()->readAllCache().size();
    constexpr std::size_t kExpected = std::size_t{kApplications} * kWindowsPerApplication;
    if (stored == kExpected) return std::nullopt;
    return "the store holds " + std::to_string(stored) + " windows, not " + std::to_string(kExpected);
  }

  std::shared_ptr<WindowTracker> tracker;
  std::size_t published = 0;
  std::size_t changed = 0;

 private:
  void settle() {
    // Past every discovery time limit, so that their cancelled timers leave the queue too.
    world_.runtime.advanceBy(vitrail::WindowDiscovery::kBuildTimeLimit * 2);
    published = 0;
    changed = 0;
  }

  BenchDesktop& world_;
  runtime::Subscription subscription_;
};

// ---------------------------------------------------------------------------------------------
// Rounds

// Wall time, CPU time and allocations of the benchmark loop (everything runs on the benchmark's
// thread).
class LoopMeter {
 public:
  LoopMeter() : wallStart_(SteadyClock::now()), cpuStart_(std::clock()), allocationsStart_(threadHeap.allocations) {}

  void report(benchmark::State& state, double notifications) const {
    const std::chrono::duration<double, std::nano> wall = SteadyClock::now() - wallStart_;
    const double cpuNs = static_cast<double>(std::clock() - cpuStart_) * 1e9 / CLOCKS_PER_SEC;
    state.SetItemsProcessed(static_cast<std::int64_t>(notifications));
    state.counters["wallPerNotification_ns"] = wall.count() / notifications;
    state.counters["cpuPerNotification_ns"] = cpuNs / notifications;
    state.counters["allocationsPerNotification"] =
        static_cast<double>(threadHeap.allocations - allocationsStart_) / notifications;
  }

 private:
  SteadyClock::time_point wallStart_;
  std::clock_t cpuStart_;
  std::int64_t allocationsStart_;
};

// Every iteration is one round: `round(n)` gives each application one notification, then the
// quiet period passes. `seen` counts what the stage under test saw of them.
template <class Round>
void runRounds(benchmark::State& state, BenchDesktop& world, Round round, const std::size_t& seen) {
  world.desktop.resetAXCallStats();
  const std::size_t seenBefore = seen;
  std::size_t rounds = 0;
  const LoopMeter meter;
  for (auto _ : state) {
    round(rounds++);
    world.runtime.advanceBy(kRoundQuiet);
  }
  const double notifications = static_cast<double>(rounds) * kApplications;
  meter.report(state, notifications);
  state.counters["eventsPerNotification"] = static_cast<double>(seen - seenBefore) / notifications;
  state.counters["axCallsPerNotification"] = static_cast<double>(world.desktop.axCallStats().total) / notifications;
  if (seen - seenBefore != static_cast<std::size_t>(notifications)) {
    state.SkipWithError("not every notification reached the end of the road");
  }
}

// Each application retitles one of its windows, each window in turn.
auto retitleRound(BenchDesktop& world) {
  return [&world](std::size_t round) {
    for (BenchApplication& application : world.applications) {
      world.retitle(application.windows[round % application.windows.size()]);
    }
  };
}

void BM_SimDelivery(benchmark::State& state) {
  BenchDesktop world;
  std::size_t delivered = 0;
  const OwnObservers observers(world,
                               [&](platform::Pid, const platform::Element&, const std::string&) { ++delivered; });
  runRounds(state, world, retitleRound(world), delivered);
}
BENCHMARK(BM_SimDelivery)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WatcherDelivery(benchmark::State& state) {
  BenchDesktop world;
  vitrail::AccessibilityWatcherManager watchers;
  for (const BenchApplication& application : world.applications) watchers.watch(application.pid);
  std::size_t coalesced = 0;
  const runtime::Subscription subscription =
      watchers.events().subscribe([&](const vitrail::AccessibilityWatcherManager::Event&) { ++coalesced; });
  runRounds(state, world, retitleRound(world), coalesced);
}
BENCHMARK(BM_WatcherDelivery)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TrackerEndToEnd(benchmark::State& state) {
  BenchDesktop world;
  TrackerUnderTest tracked(world);
  tracked.startAndSettle();
  if (const auto problem = tracked.storeProblem()) {
    state.SkipWithError(problem->c_str());
    return;
  }
  runRounds(state, world, retitleRound(world), tracked.changed);
}
BENCHMARK(BM_TrackerEndToEnd)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TrackerDirect(benchmark::State& state) {
  BenchDesktop world;
  TrackerUnderTest tracked(world);
  tracked.scanWithoutTracking();
  if (const auto problem = tracked.storeProblem()) {
    state.SkipWithError(problem->c_str());
    return;
  }
  // Even rounds minimize a window of each application and odd rounds restore it, so every update
  // changes the stored record; the desktop itself is left as it is.
  auto round = [&](std::size_t n) {
    const Kind kind = n % 2 == 0 ? Kind::windowMinimized : Kind::windowRestored;
    for (const BenchApplication& application : world.applications) {
      const BenchWindow& window = application.windows[(n / 2) % application.windows.size()];
      tracked.tracker->handleAccessibilityEvent(application.pid, AccessibilityEvent{kind, window.element});
    }
  };
  runRounds(state, world, round, tracked.changed);
}
BENCHMARK(BM_TrackerDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Bursts

// Each cycle retitles, moves and resizes one window of every application and focuses another:
// five notifications (focusing fires "AXMainWindowChanged" and "AXFocusedWindowChanged").
constexpr int kBurstCycles = 40;
constexpr int kNotificationsPerCycle = 5;
constexpr std::size_t kNotificationsPerBurst = std::size_t{kApplications * kBurstCycles * kNotificationsPerCycle};

void burst(BenchDesktop& world) {
  for (int cycle = 0; cycle < kBurstCycles; ++cycle) {
    const auto index = static_cast<std::size_t>(cycle);
    for (BenchApplication& application : world.applications) {
      const std::size_t count = application.windows.size();
      BenchWindow& changed = application.windows[index % count];
      world.retitle(changed);
      world.move(changed);
      world.resize(changed);
      // The window after the one the previous cycle focused, so that the focus always moves.
      world.desktop.focusWindow(application.windows[(index + 1) % count].number);
    }
  }
}

// Every iteration: the burst in one instant, the watchers' coalescing, then the tracker's debounce.
// The queued operations are counted once the burst has reached the tracker and again once the
// quiet period has passed.
void runBursts(benchmark::State& state, BenchDesktop& world, TrackerUnderTest& tracked) {
  std::size_t delivered = 0;
  world.desktop.setAccessibilityDeliveryObserver(
      [&](platform::Pid, const platform::Element&, const std::string&) { ++delivered; });
  std::size_t pendingAfterBurst = 0;
  std::size_t pendingAfterDrain = 0;
  std::size_t bursts = 0;
  const std::size_t publishedBefore = tracked.published;
  const LoopMeter meter;
  for (auto _ : state) {
    burst(world);
    world.runtime.advanceBy(AccessibilityWatcher::kCoalescingDelay + runtime::seconds(0.01));
    pendingAfterBurst = std::max(pendingAfterBurst, tracked.tracker->pendingOperationCount());
    world.runtime.advanceBy(kRoundQuiet);
    pendingAfterDrain = std::max(pendingAfterDrain, tracked.tracker->pendingOperationCount());
    ++bursts;
  }
  meter.report(state, static_cast<double>(delivered));
  world.desktop.setAccessibilityDeliveryObserver({});
  const auto perBurst = [&](std::size_t total) { return static_cast<double>(total) / static_cast<double>(bursts); };
  state.counters["notifications"] = perBurst(delivered);
  state.counters["eventsPublished"] = perBurst(tracked.published - publishedBefore);
  state.counters["pendingAfterBurst"] = static_cast<double>(pendingAfterBurst);
  state.counters["pendingAfterDrain"] = static_cast<double>(pendingAfterDrain);
  if (delivered != bursts * kNotificationsPerBurst) {
    state.SkipWithError("the burst did not deliver every notification it made");
  }
}

void BM_TrackerBurst(benchmark::State& state) {
  BenchDesktop world;
  TrackerUnderTest tracked(world);
  tracked.startAndSettle();
  runBursts(state, world, tracked);
}
BENCHMARK(BM_TrackerBurst)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TrackerBurstUncoalesced(benchmark::State& state) {
  BenchDesktop world;
  TrackerUnderTest tracked(world);
  tracked.scanWithoutTracking();
  const OwnObservers observers(
      world, [&](platform::Pid pid, const platform::Element& element, const std::string& notification) {
        if (const auto event = vitrail::accessibilityEvent(notification, AXElement(element))) {
          tracked.tracker->handleAccessibilityEvent(pid, *event);
        }
      });
  runBursts(state, world, tracked);
}
BENCHMARK(BM_TrackerBurstUncoalesced)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Memory

constexpr int kStoredWindows = 1000;
constexpr int kStoredWindowsPerApplication = kStoredWindows / kApplications;

// The records one discovery of an application builds: titles, bundle identifier and subrole as
// the accessibility interface gives them, an element and a close button per window, and the
// application element shared by the discovery's records. No image.
vitrail::CapturedWindowSet discoveredWindows(int application) {
  const platform::Pid pid = 1000 + application;
  const std::string bundleID = "com.example.bench" + std::to_string(application);
  const runtime::WallTime now = runtime::VirtualRuntime::defaultStart();
  const platform::Element applicationElement = sim::makeElement({pid, sim::ElementKind::application, 0});
  vitrail::CapturedWindowSet windows;
  for (int w = 0; w < kStoredWindowsPerApplication; ++w) {
    const auto id = static_cast<vitrail::WindowID>(1001 + application * kStoredWindowsPerApplication + w);
    const auto elementNumber = static_cast<std::uint64_t>(w);
    windows.insert(vitrail::CapturedWindow(
        id, "Quarterly report " + std::to_string(w) + ".txt", bundleID, pid, {{100.0 + w, 60.0}, {800, 600}}, false,
        false, false, true, 1U, 1, now, now, sim::makeElement({pid, sim::ElementKind::window, elementNumber}),
        applicationElement, sim::makeElement({pid, sim::ElementKind::closeButton, elementNumber}),
        std::string("AXStandardWindow")));
  }
  return windows;
}

void BM_WindowRecordMemory(benchmark::State& state) {
  runtime::VirtualRuntime virtualRuntime;
  const runtime::ScopedRuntime runtimeScope(virtualRuntime);
  std::int64_t heldBytes = 0;
  std::int64_t heldAllocations = 0;
  for (auto _ : state) {
    vitrail::WindowRepository repository;
    const HeapCount before = threadHeap;
    for (int a = 0; a < kApplications; ++a) benchmark::DoNotOptimize(repository.store(1000 + a, discoveredWindows(a)));
    heldBytes = threadHeap.liveBytes - before.liveBytes;
    heldAllocations = threadHeap.liveAllocations - before.liveAllocations;
  }
  state.counters["sizeofCapturedWindow"] = static_cast<double>(sizeof(vitrail::CapturedWindow));
  state.counters["heapPerWindow_B"] = static_cast<double>(heldBytes) / kStoredWindows;
  state.counters["allocationsPerWindow"] = static_cast<double>(heldAllocations) / kStoredWindows;
  state.counters["heapFor1000Windows_KiB"] = static_cast<double>(heldBytes) / 1024;
}
BENCHMARK(BM_WindowRecordMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
