#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/executor.h"
#include "runtime/run_on.h"
#include "runtime/task.h"

namespace vitrail {

inline constexpr const char* kDiscoveryQueueLabel = "com.vitrail.axDiscovery";

// The serial queue on which every accessibility call of every discovery in the process is made,
// one closure at a time, so that discoveries of different applications running at once never talk
// to applications in parallel and never block the caller's executor.
//
// Made on first use from the current runtime; each discovery holds it while its work is in
// flight. Once nobody holds it the next discovery makes a fresh one: nothing can tell the two
// apart, and a runtime that goes away (as a test's does) leaves no queue of its own behind.
std::shared_ptr<lumora::runtime::SerialQueue> discoveryQueue();

// Runs `fn` on the discovery queue and resumes the caller on its own executor with fn's value.
// None when the task was cancelled by the time fn would start; fn then does not run.
template <class Fn>
lumora::runtime::Task<std::optional<std::invoke_result_t<Fn&>>> onAXQueue(Fn fn) {
  std::shared_ptr<lumora::runtime::SerialQueue> queue = discoveryQueue();
  co_return co_await lumora::runtime::runOn(*queue, std::move(fn));
}

}  // namespace vitrail
