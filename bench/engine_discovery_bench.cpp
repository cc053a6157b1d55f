// A full discoverWindows() on the simulated desktop: one application with 10 windows, and 20
// applications with 10 windows each discovered at once (as a full scan runs them). Of every
// application's windows, 8 are listed in "AXWindows" and 2 are reachable only by the brute-force
// scan, so both halves build records; every record captures its image (the store starts empty).
//
// Counters (per discovery where they count something):
//   axCalls          accessibility calls (the desktop counts them; the brute-force scan dominates)
//   platformCalls    every call into the platform seam (accessibility, window list, private window
//                    server, capture service, running application)
//   wallPerDiscovery_ms wall time of one discovery (the 20 run at once share the time)
//   wallPerAXCall_ns wall time divided by the accessibility calls, simulator included
//   cpuPerAXCall_ns  the same in CPU time (everything runs on the benchmark's thread)
//   simShare         the simulator's share of the time
//   enginePerAXCall_ns the rest, in CPU time: the engine's own overhead per accessibility call
//                    (discovery, enumeration rules, typed accessibility layer, the runtime's tasks
//                    and queues)
//
// How the simulator's cost is separated: the discovery runs against the desktop through a metering
// platform that forwards every seam call and adds up the wall time spent inside the desktop; that
// sum over the total wall time is the simulator's share. The meter's own cost outside the region it
// times (calibrated on an empty call) is taken off too. The engine's share of the CPU time is then
// divided by the accessibility calls. Shares, not wall times, carry over to CPU time so that a
// loaded machine, which stretches wall time alike inside and outside the desktop, does not skew
// the result.

#include <benchmark/benchmark.h>

#include "bench/metering.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/discovery/window_discovery.h"
#include "engine/permissions/screen_recording_answer.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "platform/testing/forwarding_accessibility.h"
#include "platform/testing/forwarding_platform.h"
#include "runtime/spawn.h"
#include "runtime/virtual_runtime.h"

namespace {

namespace platform = lumora::platform;
namespace sim = lumora::platform::sim;
using lumora::bench::Meter;
using lumora::bench::MeteredAccessibility;
using lumora::bench::MeteredApplication;
using lumora::bench::meterCostOutsideNs;
using SteadyClock = std::chrono::steady_clock;

constexpr int kWindowsPerApplication = 10;
constexpr int kUnlistedWindows = 2;


class MeteredWindowServer final : public platform::WindowServer {
 public:
  MeteredWindowServer(platform::WindowServer& base, Meter& meter) : base_(base), meter_(meter) {}

  std::optional<platform::Array> copyWindowInfo(std::uint32_t options, platform::WindowNumber relativeTo) override {
    return meter_([&] { return base_.copyWindowInfo(options, relativeTo); });
  }
  std::int32_t windowLevelForKey(platform::WindowLevelKey key) override {
    return meter_([&] { return base_.windowLevelForKey(key); });
  }
  std::optional<std::vector<platform::DisplayID>> displaysWithRect(const platform::Rect& rect,
                                                                   std::uint32_t maxDisplays) override {
    return meter_([&] { return base_.displaysWithRect(rect, maxDisplays); });
  }
  platform::DisplayID mainDisplayID() override {
    return meter_([&] { return base_.mainDisplayID(); });
  }
  platform::Image createWindowImage(const platform::Rect& bounds, std::uint32_t listOption,
                                    platform::WindowNumber window, std::uint32_t imageOption) override {
    return meter_([&] { return base_.createWindowImage(bounds, listOption, window, imageOption); });
  }
  bool preflightScreenCaptureAccess() override {
    return meter_([&] { return base_.preflightScreenCaptureAccess(); });
  }
  bool createDisplayStream(platform::DisplayID display, std::size_t width, std::size_t height) override {
    return meter_([&] { return base_.createDisplayStream(display, width, height); });
  }

 private:
  platform::WindowServer& base_;
  Meter& meter_;
};

class MeteredPrivateWindowServer final : public platform::PrivateWindowServer {
 public:
  MeteredPrivateWindowServer(platform::PrivateWindowServer& base, Meter& meter) : base_(base), meter_(meter) {}

  platform::ConnectionID mainConnectionID() override {
    return meter_([&] { return base_.mainConnectionID(); });
  }
  bool hasSkyLightSymbol(const std::string& symbol) override {
    return meter_([&] { return base_.hasSkyLightSymbol(symbol); });
  }
  std::optional<platform::Array> copyManagedDisplaySpaces(platform::ConnectionID conn) override {
    return meter_([&] { return base_.copyManagedDisplaySpaces(conn); });
  }
  std::optional<std::vector<platform::WindowNumber>> copyWindowsWithOptionsAndTags(
      platform::ConnectionID conn, std::uint32_t owner, const std::vector<platform::SpaceID>& spaces,
      std::uint32_t options, std::uint64_t setTags, std::uint64_t clearTags) override {
    return meter_(
        [&] { return base_.copyWindowsWithOptionsAndTags(conn, owner, spaces, options, setTags, clearTags); });
  }
  std::optional<std::vector<platform::SpaceID>> copySpacesForWindows(
      platform::ConnectionID conn, std::uint32_t mask, const std::vector<platform::WindowNumber>& windows) override {
    return meter_([&] { return base_.copySpacesForWindows(conn, mask, windows); });
  }
  std::optional<std::pair<std::int32_t, platform::Value>> copyWindowProperty(platform::ConnectionID conn,
                                                                             platform::WindowNumber window,
                                                                             const std::string& key) override {
    return meter_([&] { return base_.copyWindowProperty(conn, window, key); });
  }
  std::optional<std::pair<std::int32_t, std::int32_t>> getWindowLevel(platform::ConnectionID conn,
                                                                      platform::WindowNumber window) override {
    return meter_([&] { return base_.getWindowLevel(conn, window); });
  }
  std::optional<platform::Array> hwCaptureWindowList(platform::ConnectionID conn,
                                                     const std::vector<platform::WindowNumber>& windows,
                                                     std::uint32_t count, std::uint32_t options) override {
    return meter_([&] { return base_.hwCaptureWindowList(conn, windows, count, options); });
  }
  std::optional<platform::ProcessSerialNumber> getProcessForPID(platform::Pid pid) override {
    return meter_([&] { return base_.getProcessForPID(pid); });
  }
  std::optional<std::int32_t> setFrontProcessWithOptions(const platform::ProcessSerialNumber& psn,
                                                         platform::WindowNumber window,
                                                         std::uint32_t options) override {
    return meter_([&] { return base_.setFrontProcessWithOptions(psn, window, options); });
  }
  std::optional<std::int32_t> postEventRecordTo(const platform::ProcessSerialNumber& psn,
                                                const std::array<std::uint8_t, 248>& record) override {
    return meter_([&] { return base_.postEventRecordTo(psn, record); });
  }
  std::optional<platform::SpaceID> spaceCreate(platform::ConnectionID conn, std::int32_t flag,
                                               std::uint64_t options) override {
    return meter_([&] { return base_.spaceCreate(conn, flag, options); });
  }
  std::optional<std::int32_t> spaceSetAbsoluteLevel(platform::ConnectionID conn, platform::SpaceID space,
                                                    std::int32_t level) override {
    return meter_([&] { return base_.spaceSetAbsoluteLevel(conn, space, level); });
  }
  std::optional<std::int32_t> showSpaces(platform::ConnectionID conn,
                                         const std::vector<platform::SpaceID>& spaces) override {
    return meter_([&] { return base_.showSpaces(conn, spaces); });
  }
  std::optional<std::int32_t> spaceAddWindowsAndRemoveFromSpaces(platform::ConnectionID conn, platform::SpaceID space,
                                                                 const std::vector<platform::WindowNumber>& windows,
                                                                 std::uint32_t mask) override {
    return meter_([&] { return base_.spaceAddWindowsAndRemoveFromSpaces(conn, space, windows, mask); });
  }

 private:
  platform::PrivateWindowServer& base_;
  Meter& meter_;
};

class MeteredScreenCapture final : public platform::ScreenCapture {
 public:
  MeteredScreenCapture(platform::ScreenCapture& base, Meter& meter) : base_(base), meter_(meter) {}

  void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, Completion completion) override {
    meter_([&] { base_.getShareableContent(excludingDesktopWindows, onScreenWindowsOnly, std::move(completion)); });
  }

 private:
  platform::ScreenCapture& base_;
  Meter& meter_;
};


// The simulated desktop with every service a discovery uses metered.
class MeteredDesktop final : public platform::testing::ForwardingPlatform {
 public:
  explicit MeteredDesktop(platform::Platform& desktop)
      : ForwardingPlatform(desktop),
        accessibility_(desktop.accessibility(), meter),
        windowServer_(desktop.windowServer(), meter),
        privateWindowServer_(desktop.privateWindowServer(), meter),
        screenCapture_(desktop.screenCapture(), meter) {}

  platform::RunningApplicationPtr application(platform::Pid pid) {
    return std::make_shared<MeteredApplication>(workspace().runningApplication(pid), meter);
  }

  platform::Accessibility& accessibility() override { return accessibility_; }
  platform::WindowServer& windowServer() override { return windowServer_; }
  platform::PrivateWindowServer& privateWindowServer() override { return privateWindowServer_; }
  platform::ScreenCapture& screenCapture() override { return screenCapture_; }

  Meter meter;

 private:
  MeteredAccessibility accessibility_;
  MeteredWindowServer windowServer_;
  MeteredPrivateWindowServer privateWindowServer_;
  MeteredScreenCapture screenCapture_;
};

lumora::runtime::Task<void> discoverInto(vitrail::WindowDiscovery discovery, platform::RunningApplicationPtr app,
                                         std::size_t& found) {
  found += (co_await discovery.discoverWindows(std::move(app))).size();
}

// Discovers `applications` applications at once per iteration.
void discoverApplications(benchmark::State& state, int applications) {
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope(runtime);
  sim::SimDesktop desktop;
  MeteredDesktop metered(desktop);
  platform::ScopedPlatform platformScope(metered);
  vitrail::ScreenRecordingAnswer::forget();

  std::vector<platform::RunningApplicationPtr> apps;
  for (int a = 0; a < applications; ++a) {
    const std::string name = "Bench" + std::to_string(a);
    sim::AppSpec app;
    app.bundleID = "com.example." + name;
    app.name = name;
    const platform::Pid pid = desktop.launch(app);
    for (int w = 0; w < kWindowsPerApplication; ++w) {
      sim::WindowSpec window;
      window.title = name + " window " + std::to_string(w);
      window.frame = {{10.0 * w, 30.0 + 5.0 * a}, {400, 300}};
      window.listedInWindows = w >= kUnlistedWindows;
      desktop.openWindow(pid, window);
    }
    apps.push_back(metered.application(pid));
  }
  const vitrail::WindowDiscovery discovery{std::make_shared<vitrail::WindowRepository>(), vitrail::ScreenshotService{},
                                           vitrail::WindowEnumerator{}};
  const double meterOutsideNs = meterCostOutsideNs();
  desktop.resetAXCallStats();
  metered.meter = Meter{};

  std::size_t found = 0;
  const std::clock_t cpuStart = std::clock();
  const SteadyClock::time_point start = SteadyClock::now();
  for (auto _ : state) {
    for (const auto& app : apps) lumora::runtime::spawn(runtime.main(), discoverInto(discovery, app, found));
    // Past every time limit, so that the limits' cancelled timers leave the queue.
    runtime.advanceBy(vitrail::WindowDiscovery::kBuildTimeLimit * 2);
  }
  const std::chrono::duration<double, std::nano> wall = SteadyClock::now() - start;
  const double cpuNs = static_cast<double>(std::clock() - cpuStart) * 1e9 / CLOCKS_PER_SEC;

  const double discoveries = static_cast<double>(state.iterations()) * applications;
  const auto axCalls = static_cast<double>(desktop.axCallStats().total);
  const auto platformCalls = static_cast<double>(metered.meter.calls);
  const double simShare = std::chrono::duration<double, std::nano>(metered.meter.inside).count() / wall.count();
  const double meterShare = platformCalls * meterOutsideNs / wall.count();
  state.counters["windowsFound"] = static_cast<double>(found) / discoveries;
  state.counters["axCalls"] = axCalls / discoveries;
  state.counters["platformCalls"] = platformCalls / discoveries;
  state.counters["wallPerDiscovery_ms"] = wall.count() / 1e6 / discoveries;
  state.counters["wallPerAXCall_ns"] = wall.count() / axCalls;
  state.counters["cpuPerAXCall_ns"] = cpuNs / axCalls;
  state.counters["simShare"] = simShare;
  state.counters["enginePerAXCall_ns"] = cpuNs * (1 - simShare - meterShare) / axCalls;
  vitrail::ScreenRecordingAnswer::forget();
}

void BM_DiscoverOneApplication(benchmark::State& state) { discoverApplications(state, 1); }
BENCHMARK(BM_DiscoverOneApplication)->Unit(benchmark::kMillisecond);

void BM_DiscoverTwentyApplications(benchmark::State& state) { discoverApplications(state, 20); }
BENCHMARK(BM_DiscoverTwentyApplications)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
