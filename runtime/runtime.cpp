/*
 * Keeps the current runtime in one atomic pointer shared by current(), hasCurrent() and
 * setCurrent(), while ScopedRuntime swaps a runtime in for a scope and restores the previous one.
 */
#include "runtime/runtime.h"

#include <atomic>
#include <cassert>

namespace lumora::runtime {
namespace {
std::atomic<Runtime*> gCurrent{nullptr};
}

Runtime& current() {
  Runtime* r = gCurrent.load(std::memory_order_acquire);
  assert(r && "no runtime installed");
  return *r;
}
bool hasCurrent() { return gCurrent.load(std::memory_order_acquire) != nullptr; }
void setCurrent(Runtime* runtime) { gCurrent.store(runtime, std::memory_order_release); }

ScopedRuntime::ScopedRuntime(Runtime& runtime) : previous_(gCurrent.exchange(&runtime)) {}
ScopedRuntime::~ScopedRuntime() { gCurrent.store(previous_); }

}  // namespace lumora::runtime
