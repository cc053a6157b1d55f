// The Dock monitor's handling of mouse-moved events on the simulated desktop, with 30 items in the
// Dock (Finder, 27 running applications, the separator and the trash) on a 1920 × 1080 display and
// one event every 8 ms of virtual time (a 125 Hz mouse). Three courses of the pointer:
//   Sweep       each event on the next application's icon: a walk of the Dock's list up to the
//               item, its URL and bundle, the running-application scan, and a re-armed hover timer
//   SameIcon    every event on one icon in the middle of the Dock: the same walk and lookups, the
//               hover unchanged
//   EmptySpace  every event away from the Dock: a walk of all 30 items that finds nothing, the
//               panel query and the Stage Manager setting's read
//
// Each course runs twice: against the simulated desktop, and (…CachedAX) with the accessibility reads
// answered from a cache of the desktop's own first answers. The desktop rebuilds its Dock model for
// every read of an item, so there the monitor's share is a small remainder of a large total; the
// cache shrinks the total and so measures that remainder closely.
//
// Counters (per event):
//   axCalls            accessibility calls the desktop answered (…CachedAX: none, the cache did)
//   platformCalls      every call into the platform seam (accessibility, workspace, running
//                      applications, screens, events, user defaults, application preferences)
//   wallPerEvent_us    wall time of one event from injection to the end of its handling
//   cpuPerEvent_us     the same in CPU time (everything runs on the benchmark's thread)
//   simShare           the share of the time spent inside the platform calls (…CachedAX: the cache's
//                      lookups and the rest of the desktop)
//   deliveryPerEvent_us CPU time to inject and dispatch one event to a monitor that does nothing
//                      (the simulated input and the virtual runtime), measured beforehand
//   monitorPerEvent_us the rest: the monitor's own cost per event
//
// How the simulator's cost is separated: the monitor runs against the desktop through a metering
// platform that forwards every seam call and adds up the wall time spent inside the desktop; that
// sum over the total wall time is the simulator's share. The meter's own cost outside the region it
// times (calibrated on an empty call) is taken off too, and so is the delivery of the event, which
// the monitor does not control. Shares, not wall times, carry over to CPU time, so that a loaded
// machine, which stretches wall time alike inside and outside the desktop, does not skew the result.

#include <benchmark/benchmark.h>

#include "bench/metering.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/dock/dock_monitor.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "platform/testing/forwarding_accessibility.h"
#include "platform/testing/forwarding_platform.h"
#include "runtime/virtual_runtime.h"

namespace {

namespace platform = lumora::platform;
namespace sim = lumora::platform::sim;
using lumora::app::DockMonitor;
using lumora::bench::Meter;
using lumora::bench::MeteredApplication;
using lumora::bench::meterCostOutsideNs;
using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRunningApplications = 27;
constexpr double kScreenHeight = 1080;
constexpr lumora::runtime::Duration kEventInterval = 8ms;
constexpr int kCalibrationEvents = 20'000;


// With `cached`, attribute reads are answered from what the desktop answered the first time (the
// Dock does not change while the benchmark runs), so that the platform's share is small and the
// rest can be measured closely.
class MeteredAccessibility final : public platform::testing::ForwardingAccessibility {
 public:
  MeteredAccessibility(platform::Accessibility& base, Meter& meter, bool cached)
      : ForwardingAccessibility(base), base_(base), meter_(meter), cached_(cached) {}

  platform::AXResult<platform::Value> copyAttributeValue(const platform::Element& element,
                                                         const std::string& attribute) override {
    if (!cached_) return ForwardingAccessibility::copyAttributeValue(element, attribute);
    return meter_([&] {
      auto& answers = cache_[attribute];
      auto found = answers.find(element);
      if (found == answers.end()) found = answers.emplace(element, base_.copyAttributeValue(element, attribute)).first;
      return found->second;
    });
  }

 private:
  void forward(const std::function<void()>& call) override { meter_(call); }

  platform::Accessibility& base_;
  Meter& meter_;
  bool cached_;
  std::unordered_map<std::string,
                     std::unordered_map<platform::Element, platform::AXResult<platform::Value>, platform::ElementHash>>
      cache_;
};


// Hands out one metered wrapper per process, made once, so that wrapping costs nothing per call.
class MeteredWorkspace final : public platform::Workspace {
 public:
  MeteredWorkspace(platform::Workspace& base, Meter& meter) : base_(base), meter_(meter) {}

  std::vector<platform::RunningApplicationPtr> runningApplications() override {
    return meter_([&] {
      std::vector<platform::RunningApplicationPtr> apps = base_.runningApplications();
      for (auto& app : apps) app = wrapped(std::move(app));
      return apps;
    });
  }
  platform::RunningApplicationPtr frontmostApplication() override {
    return meter_([&] { return wrapped(base_.frontmostApplication()); });
  }
  platform::RunningApplicationPtr runningApplication(platform::Pid pid) override {
    return meter_([&] { return wrapped(base_.runningApplication(pid)); });
  }
  std::optional<std::string> bundleIdentifierAtURL(const std::string& url) override {
    return meter_([&] { return base_.bundleIdentifierAtURL(url); });
  }
  bool openURL(const std::string& url) override {
    return meter_([&] { return base_.openURL(url); });
  }
  platform::NotificationCenter& notificationCenter() override { return base_.notificationCenter(); }

 private:
  platform::RunningApplicationPtr wrapped(platform::RunningApplicationPtr app) {
    if (app == nullptr) return nullptr;
    auto& wrapper = wrappers_[app->processIdentifier()];
    if (wrapper == nullptr) wrapper = std::make_shared<MeteredApplication>(std::move(app), meter_);
    return wrapper;
  }

  platform::Workspace& base_;
  Meter& meter_;
  std::map<platform::Pid, platform::RunningApplicationPtr> wrappers_;
};

class MeteredScreens final : public platform::Screens {
 public:
  MeteredScreens(platform::Screens& base, Meter& meter) : base_(base), meter_(meter) {}

  std::vector<platform::Screen> screens() override {
    return meter_([&] { return base_.screens(); });
  }
  std::optional<platform::Screen> mainScreen() override {
    return meter_([&] { return base_.mainScreen(); });
  }

 private:
  platform::Screens& base_;
  Meter& meter_;
};

class MeteredEvents final : public platform::Events {
 public:
  MeteredEvents(platform::Events& base, Meter& meter) : base_(base), meter_(meter) {}

  std::shared_ptr<platform::EventMonitorToken> addGlobalMonitor(
      std::uint64_t mask, std::function<void(const platform::Event&)> handler) override {
    return meter_([&] { return base_.addGlobalMonitor(mask, std::move(handler)); });
  }
  std::shared_ptr<platform::EventMonitorToken> addLocalMonitor(
      std::uint64_t mask, std::function<std::optional<platform::Event>(const platform::Event&)> handler) override {
    return meter_([&] { return base_.addLocalMonitor(mask, std::move(handler)); });
  }
  void removeMonitor(const std::shared_ptr<platform::EventMonitorToken>& token) override {
    meter_([&] { base_.removeMonitor(token); });
  }
  platform::Point mouseLocation() override {
    return meter_([&] { return base_.mouseLocation(); });
  }
  std::uint64_t modifierFlags() override {
    return meter_([&] { return base_.modifierFlags(); });
  }

 private:
  platform::Events& base_;
  Meter& meter_;
};

class MeteredUserDefaults final : public platform::UserDefaults {
 public:
  MeteredUserDefaults(platform::UserDefaults& base, Meter& meter) : base_(base), meter_(meter) {}

  platform::Value object(const std::string& key) override {
    return meter_([&] { return base_.object(key); });
  }
  void set(const std::string& key, const platform::Value& value) override {
    meter_([&] { base_.set(key, value); });
  }
  void remove(const std::string& key) override {
    meter_([&] { base_.remove(key); });
  }
  std::vector<std::string> keys() override {
    return meter_([&] { return base_.keys(); });
  }

 private:
  platform::UserDefaults& base_;
  Meter& meter_;
};

class MeteredApplicationPreferences final : public platform::ApplicationPreferences {
 public:
  MeteredApplicationPreferences(platform::ApplicationPreferences& base, Meter& meter) : base_(base), meter_(meter) {}

  platform::Value copyAppValue(const std::string& key, const std::string& domain) override {
    return meter_([&] { return base_.copyAppValue(key, domain); });
  }

 private:
  platform::ApplicationPreferences& base_;
  Meter& meter_;
};

// The simulated desktop with every service the monitor uses metered.
class MeteredDesktop final : public platform::testing::ForwardingPlatform {
 public:
  MeteredDesktop(platform::Platform& desktop, bool cachedAccessibility)
      : ForwardingPlatform(desktop),
        accessibility_(desktop.accessibility(), meter, cachedAccessibility),
        workspace_(desktop.workspace(), meter),
        screens_(desktop.screens(), meter),
        events_(desktop.events(), meter),
        userDefaults_(desktop.userDefaults(), meter),
        applicationPreferences_(desktop.applicationPreferences(), meter) {}

  platform::Accessibility& accessibility() override { return accessibility_; }
  platform::Workspace& workspace() override { return workspace_; }
  platform::Screens& screens() override { return screens_; }
  platform::Events& events() override { return events_; }
  platform::UserDefaults& userDefaults() override { return userDefaults_; }
  platform::ApplicationPreferences& applicationPreferences() override { return applicationPreferences_; }

  Meter meter;

 private:
  MeteredAccessibility accessibility_;
  MeteredWorkspace workspace_;
  MeteredScreens screens_;
  MeteredEvents events_;
  MeteredUserDefaults userDefaults_;
  MeteredApplicationPreferences applicationPreferences_;
};

enum class Course { sweep, sameIcon, emptySpace };
enum class Answers { simulator, cachedAccessibility };

sim::SimDesktopOptions wideDisplay() {
  sim::SimDesktopOptions options;
  options.displays[0].frame = {{0, 0}, {1920, kScreenHeight}};
  return options;
}

// The pointer positions of the course, in the bottom-left coordinates that input takes.
std::vector<platform::Point> pointsOf(Course course, const sim::SimDesktop& desktop,
                                      const std::vector<std::string>& bundleIDs) {
  const auto iconCentre = [&](const std::string& bundleID) {
    const platform::Rect frame = *desktop.dockItemFrame(bundleID);
    return platform::Point{frame.midX(), kScreenHeight - frame.midY()};
  };
  std::vector<platform::Point> points;
  switch (course) {
    case Course::sweep:
      for (const auto& bundleID : bundleIDs) points.push_back(iconCentre(bundleID));
      break;
    case Course::sameIcon: {
      const platform::Point centre = iconCentre(bundleIDs[bundleIDs.size() / 2]);
      for (int dx = -8; dx <= 8; dx += 4) points.push_back({centre.x + dx, centre.y});
      break;
    }
    case Course::emptySpace:
      for (int i = 0; i < 10; ++i) points.push_back({300.0 + 100 * i, 600.0 - 20 * i});
      break;
  }
  return points;
}

// CPU nanoseconds per event to inject it and hand it to a global monitor that does nothing.
double deliveryCpuNs(lumora::runtime::VirtualRuntime& runtime, sim::SimDesktop& desktop,
                     const std::vector<platform::Point>& points) {
  std::uint64_t seen = 0;
  const auto monitor = desktop.events().addGlobalMonitor(DockMonitor::kGlobalEventMask,
                                                         [&seen](const platform::Event&) { ++seen; });
  const std::clock_t start = std::clock();
  for (int i = 0; i < kCalibrationEvents; ++i) {
    desktop.eventsSim().movePointer(points[static_cast<std::size_t>(i) % points.size()]);
    runtime.advanceBy(kEventInterval);
  }
  const double cpuNs = static_cast<double>(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
  desktop.events().removeMonitor(monitor);
  benchmark::DoNotOptimize(seen);
  return cpuNs / kCalibrationEvents;
}

void handleMouseMoved(benchmark::State& state, Course course, Answers answers) {
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope(runtime);
  sim::SimDesktop desktop(wideDisplay());
  MeteredDesktop metered(desktop, answers == Answers::cachedAccessibility);
  platform::ScopedPlatform platformScope(metered);

  std::vector<std::string> bundleIDs{sim::kBundleFinder};
  for (int a = 0; a < kRunningApplications; ++a) {
    sim::AppSpec app;
    app.name = "Bench" + std::to_string(a);
    app.bundleID = "com.example." + app.name;
    desktop.launch(app);
    bundleIDs.push_back(app.bundleID);
  }
  runtime.runUntilIdle();
  const std::vector<platform::Point> points = pointsOf(course, desktop, bundleIDs);

  const double deliveryNs = deliveryCpuNs(runtime, desktop, points);

  auto monitor = std::make_shared<DockMonitor>();
  monitor->onAppHovered = [](auto, auto) {};
  monitor->onHoverEnded = [] {};
  monitor->isMouseOverPanel = [](platform::Point) { return false; };
  monitor->locateDock();
  monitor->startEventMonitors();

  const double meterOutsideNs = meterCostOutsideNs();
  // One round of the course fills the cache.
  for (const platform::Point& point : points) {
    desktop.eventsSim().movePointer(point);
    runtime.advanceBy(kEventInterval);
  }
  desktop.resetAXCallStats();
  metered.meter = Meter{};

  std::size_t next = 0;
  const std::clock_t cpuStart = std::clock();
  const SteadyClock::time_point start = SteadyClock::now();
  for (auto _ : state) {
    desktop.eventsSim().movePointer(points[next]);
    next = (next + 1) % points.size();
    runtime.advanceBy(kEventInterval);
  }
  const std::chrono::duration<double, std::nano> wall = SteadyClock::now() - start;
  const double cpuNs = static_cast<double>(std::clock() - cpuStart) * 1e9 / CLOCKS_PER_SEC;
  monitor->stopEventMonitors();

  const auto events = static_cast<double>(state.iterations());
  const auto platformCalls = static_cast<double>(metered.meter.calls);
  const double simShare = std::chrono::duration<double, std::nano>(metered.meter.inside).count() / wall.count();
  const double meterShare = platformCalls * meterOutsideNs / wall.count();
  state.counters["axCalls"] = static_cast<double>(desktop.axCallStats().total) / events;
  state.counters["platformCalls"] = platformCalls / events;
  state.counters["wallPerEvent_us"] = wall.count() / 1e3 / events;
  state.counters["cpuPerEvent_us"] = cpuNs / 1e3 / events;
  state.counters["simShare"] = simShare;
  state.counters["deliveryPerEvent_us"] = deliveryNs / 1e3;
  state.counters["monitorPerEvent_us"] = (cpuNs * (1 - simShare - meterShare) / events - deliveryNs) / 1e3;
}

BENCHMARK_CAPTURE(handleMouseMoved, Sweep, Course::sweep, Answers::simulator)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handleMouseMoved, SameIcon, Course::sameIcon, Answers::simulator)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handleMouseMoved, EmptySpace, Course::emptySpace, Answers::simulator)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handleMouseMoved, SweepCachedAX, Course::sweep, Answers::cachedAccessibility)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handleMouseMoved, SameIconCachedAX, Course::sameIcon, Answers::cachedAccessibility)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(handleMouseMoved, EmptySpaceCachedAX, Course::emptySpace, Answers::cachedAccessibility)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
