// The store's merge and change report with 1,000 windows of one process (target: under 1 ms each).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/model/captured_window.h"
#include "engine/repository/window_repository.h"
#include "runtime/virtual_runtime.h"

namespace {

using lumora::platform::Element;
using lumora::platform::ElementHandle;
using vitrail::CapturedWindow;
using vitrail::CapturedWindowSet;
using vitrail::WindowID;

// One process owns all 1,000 windows, so each merge covers the whole set.
constexpr vitrail::Pid kPid = 412;
constexpr int kWindows = 1000;

class NumberedElement final : public ElementHandle {
 public:
  explicit NumberedElement(WindowID number) : number_(number) {}
  bool equals(const ElementHandle& other) const override {
    const auto* same = dynamic_cast<const NumberedElement*>(&other);
    return same && same->number_ == number_;
  }
  // Returns the id itself, which is unique per window from 1 to 1000.
  std::size_t hash() const override { return number_; }

 private:
  WindowID number_;
};

// One discovery of the process's windows; `generation` changes every title, so every record of a
// later generation counts as modified.
CapturedWindowSet discovery(int generation) {
  // Every generation uses the same start time, so records of different generations differ only in
  // their titles.
  const auto start = lumora::runtime::VirtualRuntime::defaultStart();
  CapturedWindowSet windows;
  windows.reserve(kWindows);
  // Ids run from 1 to 1000; each frame's x is 10 × id, so no two frames are equal.
  for (WindowID id = 1; id <= kWindows; ++id) {
    windows.insert(CapturedWindow(id, "Document " + std::to_string(id) + " v" + std::to_string(generation),
                                  std::string("com.example.editor"), kPid, {{10.0 * id, 20}, {800, 600}}, false,
                                  false, false, true, 1U, 1, start, start,
                                  Element(std::make_shared<NumberedElement>(id)),
                                  Element(std::make_shared<NumberedElement>(0)), std::nullopt,
                                  std::string("AXStandardWindow")));
  }
  return windows;
}

// A full rediscovery of 1,000 stored windows that all carry images, each with a changed title.
void BM_StoreMerge(benchmark::State& state) {
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime scope(runtime);
  vitrail::WindowRepository repository;
  repository.store(kPid, discovery(0));
  // A single image is shared by all 1,000 windows, so every merge runs over records that carry
  // previews.
  const auto image = std::make_shared<const lumora::platform::ImageData>(lumora::platform::ImageData{320, 200, {}});
  for (WindowID id = 1; id <= kWindows; ++id) repository.storePreview(image, id);
  // Both generations are built before the loop, so only the merge is timed.
  const CapturedWindowSet generations[] = {discovery(1), discovery(2)};

  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(repository.store(kPid, generations[next]));
    // Alternates between index 0 and 1: the store sees generations 1, 2, 1, 2…, so each call finds
    // every title changed from the one stored.
    next ^= 1;
  }
}
BENCHMARK(BM_StoreMerge)->Unit(benchmark::kMicrosecond);

void BM_ComputeChangeReport(benchmark::State& state) {
  const CapturedWindowSet old = discovery(0);
  const CapturedWindowSet now = discovery(1);
  // Called as a static function on two fixed sets, with no repository or runtime involved.
  for (auto _ : state) benchmark::DoNotOptimize(vitrail::WindowRepository::computeChangeReport(old, now));
}
BENCHMARK(BM_ComputeChangeReport)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
