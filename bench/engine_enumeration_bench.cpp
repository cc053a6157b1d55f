// Window enumeration of one application with 10 windows (8 listed in "AXWindows", 2 reachable
// only by the brute-force scan).
//
// BM_EnumerateWindowsOnSimDesktop: on the simulated desktop; reports the accessibility calls one
// enumeration makes (the desktop counts them) and the wall time per call, the desktop's own work
// included.
// BM_EnumerateWindowsOnInstantAccessibility: the same answers from an accessibility interface
// that does next to nothing, so the time per call is the engine's own overhead per accessibility
// call.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/enumeration/window_enumerator.h"
#include "platform/platform.h"
#include "platform/private_window_server/private_window_server.h"
#include "platform/sim/sim_desktop.h"
#include "platform/testing/forwarding_platform.h"
#include "runtime/virtual_runtime.h"

namespace {

namespace ax = lumora::platform::ax;
namespace platform = lumora::platform;
namespace sim = lumora::platform::sim;

// Ten windows in all; the first kUnlistedWindows of them (indices 0 and 1) are left out of
// "AXWindows", so 8 are listed and 2 can be found only by the scan.
constexpr int kWindows = 10;
constexpr int kUnlistedWindows = 2;

// ---------------------------------------------------------------------------------------------
// Simulated desktop

void BM_EnumerateWindowsOnSimDesktop(benchmark::State& state) {
  // Declared in this order so destruction runs in reverse: the platform scope is removed before
  // the desktop is destroyed, and the runtime scope outlives both.
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope(runtime);
  sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope(desktop);
  sim::AppSpec app;
  app.bundleID = "com.example.bench";
  app.name = "Bench";
  const platform::Pid pid = desktop.launch(app);
  for (int i = 0; i < kWindows; ++i) {
    sim::WindowSpec window;
    window.title = "Window " + std::to_string(i);
    // With kUnlistedWindows = 2, windows 0 and 1 get false and windows 2 to 9 get true.
    window.listedInWindows = i >= kUnlistedWindows;
    desktop.openWindow(pid, window);
  }
  const vitrail::WindowEnumerator enumerator;
  // Reset after setup, so the counts cover only the enumerations made inside the timing loop.
  desktop.resetAXCallStats();
  std::size_t found = 0;
  for (auto _ : state) {
    auto windows = enumerator.enumerateWindows(pid);
    // Only the last iteration's count is kept; each iteration enumerates the same unchanged
    // desktop.
    found = windows.size();
    benchmark::DoNotOptimize(windows);
  }
  const auto calls = static_cast<double>(desktop.axCallStats().total);
  state.counters["windowsFound"] = static_cast<double>(found);
  // Total calls over iterations; for example, 30,000 calls over 1,000 iterations report 30 calls
  // per enumeration.
  state.counters["axCallsPerEnumeration"] = calls / static_cast<double>(state.iterations());
  // kIsRate divides the call count by the measured seconds and kInvert turns calls per second into
  // seconds per call; for example, 30,000 calls in 0.3 s give 10 µs per call.
  state.counters["timePerAXCall"] =
      benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnumerateWindowsOnSimDesktop)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Instant accessibility: elements are numbers; the application is number -1, its windows are
// element numbers 0…9 (the first two unlisted), every other number names nothing.

class NumberedElement final : public platform::ElementHandle {
 public:
  explicit NumberedElement(std::int64_t number) : number_(number) {}
  std::int64_t number() const { return number_; }
  // Handles of another type never compare equal, because the dynamic_cast then yields null.
  bool equals(const platform::ElementHandle& other) const override {
    const auto* same = dynamic_cast<const NumberedElement*>(&other);
    return same && same->number_ == number_;
  }
  // Hashes only the number, so it agrees with equals: equal numbers give equal hashes.
  std::size_t hash() const override { return std::hash<std::int64_t>{}(number_); }

 private:
  std::int64_t number_;
};

platform::Element numbered(std::int64_t number) {
  return platform::Element(std::make_shared<const NumberedElement>(number));
}

class InstantAccessibility final : public platform::Accessibility {
 public:
  // windows_ holds elements 2 to 9 in order, matching the simulated desktop's listed windows; 0
  // and 1 are reachable only through createWithRemoteToken.
  InstantAccessibility() {
    platform::Array listed;
    for (int i = kUnlistedWindows; i < kWindows; ++i) listed.emplace_back(numbered(i));
    windows_ = std::move(listed);
  }

  // Counts copyAttributeValue, createWithRemoteToken, createApplication and createSystemWide; it
  // is never reset and is read once the loop ends.
  std::uint64_t calls = 0;

  platform::Element createApplication(platform::Pid) override { return count(numbered(-1)); }
  platform::Element createSystemWide() override { return count(numbered(-2)); }
  platform::AXResult<platform::Value> copyAttributeValue(const platform::Element& element,
                                                         const std::string& attribute) override {
    ++calls;
    // Relies on every element handed in having been made by numbered.
    const std::int64_t number = element.as<NumberedElement>()->number();
    // Only the application, -1, answers "AXWindows". Each window from 0 to 9 answers the subrole.
    // Anything else, for example the system-wide element -2 or a scanned number 10, gets
    // invalidUIElement.
    if (number == -1 && attribute == ax::kWindows) return {platform::AXError::success, windows_};
    if (number >= 0 && number < kWindows && attribute == ax::kSubrole) return {platform::AXError::success, subrole_};
    return {platform::AXError::invalidUIElement, {}};
  }
  std::optional<platform::Element> createWithRemoteToken(const std::array<std::uint8_t, 20>& token) override {
    ++calls;
    // The token's elementID becomes the element number as it stands, so a scan can reach windows 0
    // and 1; numbers outside 0 to 9 yield elements that answer no attribute.
    return numbered(static_cast<std::int64_t>(platform::parseRemoteToken(token)->elementID));
  }

  // Not reached by an enumeration.
  platform::AXError setAttributeValue(const platform::Element&, const std::string&, const platform::Value&) override {
    return unused();
  }
  platform::AXError performAction(const platform::Element&, const std::string&) override { return unused(); }
  platform::AXResult<platform::Pid> getPid(const platform::Element&) override { return {unused(), 0}; }
  platform::AXError setMessagingTimeout(const platform::Element&, float) override { return unused(); }
  platform::AXResult<platform::Element> copyElementAtPosition(const platform::Element&, float, float) override {
    return {unused(), {}};
  }
  platform::AXResult<std::shared_ptr<platform::AXObserver>> createObserver(platform::Pid,
                                                                           platform::ObserverCallback) override {
    return {unused(), nullptr};
  }
  // The process always counts as trusted, so no permission check stops the enumeration.
  bool isProcessTrusted() override { return true; }
  bool isProcessTrustedWithOptions(bool) override { return true; }
  std::optional<platform::AXResult<platform::WindowNumber>> getWindow(const platform::Element&) override {
    return platform::AXResult<platform::WindowNumber>{unused(), 0};
  }

 private:
  // Counts the call and returns the element unchanged.
  platform::Element count(platform::Element element) {
    ++calls;
    return element;
  }
  // Every call an enumeration does not make fails with AXError::failure and adds nothing to calls.
  static platform::AXError unused() { return platform::AXError::failure; }

  platform::Value windows_;
  // Every window reports the standard-window subrole.
  platform::Value subrole_ = ax::kSubroleStandardWindow;
};

// The simulated desktop with its accessibility interface replaced.
class InstantAccessibilityPlatform final : public platform::testing::ForwardingPlatform {
 public:
  explicit InstantAccessibilityPlatform(platform::Platform& desktop) : ForwardingPlatform(desktop) {}

  platform::Accessibility& accessibility() override { return accessibility_; }

  // Lets the benchmark read the count without reaching the private member.
  std::uint64_t accessibilityCalls() const { return accessibility_.calls; }

 private:
  InstantAccessibility accessibility_;
};

void BM_EnumerateWindowsOnInstantAccessibility(benchmark::State& state) {
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope(runtime);
  sim::SimDesktop desktop;
  // The desktop launches no application; every accessibility call goes to accessibility_ instead.
  InstantAccessibilityPlatform instant(desktop);
  platform::ScopedPlatform platformScope(instant);
  const vitrail::WindowEnumerator enumerator;
  std::size_t found = 0;
  for (auto _ : state) {
    // createApplication ignores its pid, so this pid still yields application -1 and its ten
    // windows.
    auto windows = enumerator.enumerateWindows(412);
    found = windows.size();
    benchmark::DoNotOptimize(windows);
  }
  const auto calls = static_cast<double>(instant.accessibilityCalls());
  state.counters["windowsFound"] = static_cast<double>(found);
  state.counters["axCallsPerEnumeration"] = calls / static_cast<double>(state.iterations());
  state.counters["timePerAXCall"] =
      benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Timed in microseconds, like the simulated-desktop benchmark, so the two figures line up.
BENCHMARK(BM_EnumerateWindowsOnInstantAccessibility)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main(), which runs both benchmarks registered above.
BENCHMARK_MAIN();
