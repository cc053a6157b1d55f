#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "runtime/executor.h"
#include "runtime/run_on.h"
#include "runtime/task.h"

namespace vitrail {

inline constexpr const char* kManipulationQueueLabel = "com.vitrail.axManipulation";

// The serial queue on which every window action of the process makes its accessibility calls, so
// that actions issued together run one after the other in the order they were issued.
//
// The queue is made on first use from the current runtime and lives while actions are in flight
// (each holds it until its work is done). Once it has drained and nobody holds it, the next
// action makes a fresh one: nothing can tell the two apart, and a runtime that goes away (as a
// test's does) never leaves a queue of its own behind for the next one.
std::shared_ptr<lumora::runtime::SerialQueue> manipulationQueue();

// Runs `fn` on the manipulation queue and resumes the caller, on its own executor, with fn's
// value or exception. Does not check for cancellation: an action once issued runs to its end.
//
// Name the callable before awaiting (`auto step = [...] {...}; co_await offMain(std::move(step));`):
// g++ 12 mis-builds a closure with non-trivial captures written inside a co_await expression and
// destroys one of its captures twice.
template <class Fn>
lumora::runtime::Task<std::invoke_result_t<Fn&>> offMain(Fn fn) {
  std::shared_ptr<lumora::runtime::SerialQueue> queue = manipulationQueue();
  co_return co_await lumora::runtime::runOnEvenIfCancelled(*queue, std::move(fn));
}

}  // namespace vitrail
