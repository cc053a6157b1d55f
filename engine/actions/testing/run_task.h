#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "runtime/spawn.h"
#include "runtime/task.h"
#include "runtime/virtual_runtime.h"

namespace vitrail::testing {

// Runs `task` as a task on the main executor until the virtual runtime is idle and hands back its
// value, or rethrows what it threw. A task still suspended then (waiting on a time that never
// comes) is a test failure: std::logic_error.
template <class T>
T runTask(lumora::runtime::VirtualRuntime& runtime, lumora::runtime::Task<T> task) {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  struct Outcome {
    std::optional<Stored> value;
    std::exception_ptr error;
  };
  // Shared with the task, which may outlive this call when it never finishes.
  auto outcome = std::make_shared<Outcome>();
  auto wrapper = [](lumora::runtime::Task<T> inner, std::shared_ptr<Outcome> out) -> lumora::runtime::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(inner);
        out->value.emplace(true);
      } else {
        out->value.emplace(co_await std::move(inner));
      }
    } catch (...) {
      out->error = std::current_exception();
    }
  };
  lumora::runtime::spawn(runtime.main(), wrapper(std::move(task), outcome));
  runtime.runUntilIdle();
  if (outcome->error) std::rethrow_exception(outcome->error);
  if (!outcome->value) throw std::logic_error("the task did not finish");
  if constexpr (!std::is_void_v<T>) return std::move(*outcome->value);
}

}  // namespace vitrail::testing
