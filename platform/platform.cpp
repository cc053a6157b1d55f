/*
 * Holds the process-wide platform pointer in an atomic. `current` asserts that one is installed.
 * `ScopedPlatform` swaps in its platform and restores the previous one on destruction, so nested
 * scopes unwind in reverse order.
 */
#include "platform/platform.h"

#include <atomic>
#include <cassert>

namespace lumora::platform {
namespace {
std::atomic<Platform*> gCurrent{nullptr};
}

Platform& current() {
  Platform* p = gCurrent.load(std::memory_order_acquire);
  assert(p && "no platform installed");
  return *p;
}
bool hasCurrent() { return gCurrent.load(std::memory_order_acquire) != nullptr; }
void setCurrent(Platform* platform) { gCurrent.store(platform, std::memory_order_release); }

// `exchange` both installs the new platform and returns the one to restore.
ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(gCurrent.exchange(&platform)) {}
ScopedPlatform::~ScopedPlatform() { gCurrent.store(previous_); }

}  // namespace lumora::platform
