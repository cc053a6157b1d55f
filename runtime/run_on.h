#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "runtime/executor.h"
#include "runtime/task_context.h"

namespace lumora::runtime {
namespace detail {

// Runs a function on another executor and brings its result (or exception) back to the task,
// which resumes on its own executor.
template <class Fn, bool kSkipWhenCancelled>
class RunOn {
 public:
  using Value = std::invoke_result_t<Fn&>;
  // Skipping needs a way to say "did not run": an optional, or a flag for void functions.
  using Result = std::conditional_t<
      kSkipWhenCancelled, std::conditional_t<std::is_void_v<Value>, bool, std::optional<Value>>,
      Value>;

  RunOn(Executor& target, Fn fn) : target_(target), fn_(std::move(fn)) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> handle) {
    std::stop_token stop = requireCurrentTask().stopToken();
    auto resumption = suspension_.begin(handle);
    // The frame (and so this awaiter) lives until the resumption has resumed or dropped the task.
    target_.post([this, resumption, stop = std::move(stop)] {
      if (!kSkipWhenCancelled || !stop.stop_requested()) invoke();
      resumption->tryResume(0);
    });
    return suspension_.commit(resumption);
  }
  Result await_resume() {
    if (error_) std::rethrow_exception(error_);
    if constexpr (!kSkipWhenCancelled) {
      if constexpr (!std::is_void_v<Value>) return std::move(*value_);
    } else if constexpr (std::is_void_v<Value>) {
      return ran_;
    } else {
      return std::move(value_);
    }
  }

 private:
  void invoke() {
    try {
      if constexpr (std::is_void_v<Value>) {
        fn_();
      } else {
        value_.emplace(fn_());
      }
      ran_ = true;
    } catch (...) {
      error_ = std::current_exception();
    }
  }

  struct NoValue {};
  Executor& target_;
  Fn fn_;
  Suspension suspension_;
  std::conditional_t<std::is_void_v<Value>, NoValue, std::optional<Value>> value_;
  bool ran_ = false;
  std::exception_ptr error_;
};

}  // namespace detail

// co_await runOn(queue, fn): runs fn on `queue` and resumes the task on its own executor with
// fn's result — std::optional<R> (bool for a void fn) that is empty when the task was cancelled
// by the time fn would start; fn then does not run. An exception thrown by fn is rethrown here.
template <class Fn>
auto runOn(Executor& queue, Fn fn) {
  return detail::RunOn<Fn, true>(queue, std::move(fn));
}

// As runOn(), but fn runs whether or not the task was cancelled, and the result is fn's own.
template <class Fn>
auto runOnEvenIfCancelled(Executor& queue, Fn fn) {
  return detail::RunOn<Fn, false>(queue, std::move(fn));
}

}  // namespace lumora::runtime
