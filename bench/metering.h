/*
 * Counts and times the benchmarks' calls into the simulated desktop. Meter runs a callable,
 * increments its count, and adds the time spent in the call. MeteredAccessibility sends every
 * forwarded accessibility call through a shared Meter, and MeteredApplication wraps each
 * RunningApplication method the same way. meterCostOutsideNs estimates the per-call overhead that
 * falls outside the measured time, so it can be subtracted from totals. Both wrappers hold the
 * Meter by reference, so the meter must outlive them.
 */
#pragma once

// Metering for the benchmarks that separate the simulated desktop's cost from the code under
// test: every seam call made through a metered service is counted and its time inside the desktop
// added up.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/testing/forwarding_accessibility.h"
#include "platform/workspace.h"

namespace lumora::bench {

using SteadyClock = std::chrono::steady_clock;

// Adds up the calls made through it and the time spent inside them.
class Meter {
 public:
  template <class Call>
  auto operator()(Call&& call) {
    // The count goes up before the call, so a call that throws is counted but its time is not
    // added.
    ++calls;
    const SteadyClock::time_point start = SteadyClock::now();
    // A void result cannot be stored in a variable, so this branch only adds the time.
    if constexpr (std::is_void_v<decltype(call())>) {
      call();
      inside += SteadyClock::now() - start;
    } else {
      auto result = call();
      inside += SteadyClock::now() - start;
      return result;
    }
  }

  std::uint64_t calls = 0;
  SteadyClock::duration inside{};
};

// The meter's cost per call that falls outside the time it measures.
inline double meterCostOutsideNs() {
  constexpr int kRounds = 1'000'000;
  Meter meter;
  const SteadyClock::time_point start = SteadyClock::now();
  // The lambda does almost nothing, so the measured inside time is small. Total minus inside
  // leaves the counting and clock bookkeeping. For example, 30 ms total and 10 ms inside over a
  // million rounds gives 20 ns per call.
  for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(meter([&] { return i; }));
  const std::chrono::duration<double, std::nano> total = SteadyClock::now() - start;
  const std::chrono::duration<double, std::nano> inside = meter.inside;
  return (total - inside).count() / kRounds;
}

// Accessibility with every call metered.
class MeteredAccessibility final : public lumora::platform::testing::ForwardingAccessibility {
 public:
  MeteredAccessibility(lumora::platform::Accessibility& base, Meter& meter) : ForwardingAccessibility(base), meter_(meter) {}

 private:
  // Each call is timed whole, including the std::function dispatch.
  void forward(const std::function<void()>& call) override { meter_(call); }

  Meter& meter_;
};

class MeteredApplication final : public lumora::platform::RunningApplication {
 public:
  // base_ is dereferenced on every call without a check, so base must not be null.
  MeteredApplication(lumora::platform::RunningApplicationPtr base, Meter& meter) : base_(std::move(base)), meter_(meter) {}

  // The const methods can still update the meter because meter_ is a reference, not a const member
  // value.
  lumora::platform::Pid processIdentifier() const override {
    return meter_([&] { return base_->processIdentifier(); });
  }
  std::optional<std::string> bundleIdentifier() const override {
    return meter_([&] { return base_->bundleIdentifier(); });
  }
  std::optional<std::string> localizedName() const override {
    return meter_([&] { return base_->localizedName(); });
  }
  std::optional<std::string> bundleURL() const override {
    return meter_([&] { return base_->bundleURL(); });
  }
  lumora::platform::Image icon() const override {
    return meter_([&] { return base_->icon(); });
  }
  lumora::platform::ActivationPolicy activationPolicy() const override {
    return meter_([&] { return base_->activationPolicy(); });
  }
  bool isActive() const override {
    return meter_([&] { return base_->isActive(); });
  }
  bool isHidden() const override {
    return meter_([&] { return base_->isHidden(); });
  }
  bool isTerminated() const override {
    return meter_([&] { return base_->isTerminated(); });
  }
  bool isFinishedLaunching() const override {
    return meter_([&] { return base_->isFinishedLaunching(); });
  }
  bool activate(std::uint32_t options) override {
    return meter_([&] { return base_->activate(options); });
  }
  bool hide() override {
    return meter_([&] { return base_->hide(); });
  }
  bool unhide() override {
    return meter_([&] { return base_->unhide(); });
  }
  bool terminate() override {
    return meter_([&] { return base_->terminate(); });
  }
  bool forceTerminate() override {
    return meter_([&] { return base_->forceTerminate(); });
  }

 private:
  lumora::platform::RunningApplicationPtr base_;
  Meter& meter_;
};

}  // namespace lumora::bench
