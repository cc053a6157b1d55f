#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/task_context.h"

namespace lumora::runtime {

template <class T = void>
class Task;

namespace detail {

class TaskPromiseBase {
 public:
  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> frame) noexcept {
      TaskPromiseBase& promise = frame.promise();
      if (promise.continuation_) return promise.continuation_;
      if (promise.root_ != nullptr) promise.root_->rootFinished();
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error_ = std::current_exception(); }

  // Awaited by another coroutine of the same task: control returns there when this one ends.
  void setContinuation(std::coroutine_handle<> continuation) { continuation_ = continuation; }
  // The outermost coroutine of a spawned task reports its end to the task.
  void setRoot(TaskContext* root) { root_ = root; }

 protected:
  void rethrowIfFailed() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::coroutine_handle<> continuation_;
  TaskContext* root_ = nullptr;
  std::exception_ptr error_;
};

template <class T>
class TaskPromise final : public TaskPromiseBase {
 public:
  Task<T> get_return_object() noexcept;
  template <class U = T>
    requires std::is_convertible_v<U&&, T>
  void return_value(U&& value) {
    value_.emplace(std::forward<U>(value));
  }
  T take() {
    rethrowIfFailed();
    return std::move(*value_);
  }
  const T& peek() const {
    rethrowIfFailed();
    return *value_;
  }

 private:
  std::optional<T> value_;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
 public:
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() const { rethrowIfFailed(); }
  void peek() const { rethrowIfFailed(); }
};

}  // namespace detail

// An asynchronous operation: a C++20 coroutine that starts only when awaited (or spawned) and
// then runs as part of the awaiting task — same executor, same cancellation. Its value, or the
// exception it threw, comes out of the co_await.
template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task(Task&& other) noexcept : frame_(std::exchange(other.frame_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      frame_ = std::exchange(other.frame_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  auto operator co_await() && noexcept {
    struct Awaiter {
      Handle frame;
      bool await_ready() const noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        frame.promise().setContinuation(awaiting);
        return frame;
      }
      T await_resume() { return frame.promise().take(); }
    };
    return Awaiter{frame_};
  }

  // Hands the frame over to a spawned task, which then owns it.
  Handle release() noexcept { return std::exchange(frame_, {}); }

 private:
  friend class detail::TaskPromise<T>;
  explicit Task(Handle frame) noexcept : frame_(frame) {}
  void reset() noexcept {
    if (frame_) std::exchange(frame_, {}).destroy();
  }

  Handle frame_;
};

namespace detail {
template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(Task<T>::Handle::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(Task<void>::Handle::from_promise(*this));
}
}  // namespace detail

// A coroutine lambda's captures live in the lambda object, not in the coroutine frame, so
// `[&] () -> Task<T> {...}()` dangles once the temporary lambda is gone — and tasks start late.
// asTask(lambda) moves the lambda into a frame of its own that lives as long as the task.
template <class Fn>
  requires std::is_void_v<decltype(std::declval<Fn&>()().operator co_await().await_resume())>
Task<void> asTask(Fn fn) {
  co_await fn();
}
template <class Fn>
Task<decltype(std::declval<Fn&>()().operator co_await().await_resume())> asTask(Fn fn) {
  co_return co_await fn();
}

}  // namespace lumora::runtime
