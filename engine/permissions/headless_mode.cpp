/*
 * Keeps the headless flag in one atomic; release writes pair with acquire reads.
 */
#include "engine/permissions/headless_mode.h"

#include <atomic>

namespace vitrail {
namespace {
std::atomic<bool> gHeadless{false};
}

bool headlessMode() { return gHeadless.load(std::memory_order_acquire); }
void setHeadlessMode(bool on) { gHeadless.store(on, std::memory_order_release); }

}  // namespace vitrail
