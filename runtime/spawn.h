#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "runtime/executor.h"
#include "runtime/task.h"
#include "runtime/task_context.h"

namespace lumora::runtime {
namespace detail {

template <class T>
class TaskState final : public TaskContext {
 public:
  TaskState(Executor& executor, Task<T> task) : TaskState(executor, task.release()) {}

  // The value (or exception) of a finished task; CancellationError when it was abandoned.
  T result() const {
    if constexpr (std::is_void_v<T>) {
      promiseOf(finishedFrame()).peek();
    } else {
      return promiseOf(finishedFrame()).peek();
    }
  }
  // Moves the value out: for the single owner of a child task.
  T takeResult() { return promiseOf(finishedFrame()).take(); }

 private:
  static TaskPromise<T>& promiseOf(std::coroutine_handle<> frame) {
    return Task<T>::Handle::from_address(frame.address()).promise();
  }
  TaskState(Executor& executor, typename Task<T>::Handle frame) : TaskContext(executor, frame) {
    frame.promise().setRoot(this);
  }
};

// Waits until one of `tasks` has finished and answers its index; among several finished ones, the
// one that finished first.
class FirstFinished {
 public:
  explicit FirstFinished(std::vector<TaskContext*> tasks) : tasks_(std::move(tasks)) {}
  // Braced lists inside coroutines trip g++ 12, hence this form for a fixed few.
  template <class... Contexts>
  static FirstFinished of(Contexts*... tasks) {
    return FirstFinished(std::vector<TaskContext*>{tasks...});
  }
  bool await_ready() const { return std::any_of(tasks_.begin(), tasks_.end(), finished); }
  bool await_suspend(std::coroutine_handle<> handle) {
    auto resumption = suspension_.begin(handle);
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
      if (!tasks_[i]->addWaiter(resumption, 0)) resumption->tryResume(0);
    }
    return suspension_.commit(resumption);
  }
  std::size_t await_resume() const {
    std::size_t best = tasks_.size();
    for (std::size_t i = 0; i < tasks_.size(); ++i) {
      const auto order = tasks_[i]->finishOrder();
      if (order != 0 && (best == tasks_.size() || order < tasks_[best]->finishOrder())) best = i;
    }
    return best;
  }

 private:
  static bool finished(const TaskContext* task) { return task->isFinished(); }
  std::vector<TaskContext*> tasks_;
  Suspension suspension_;
};

// Starts a child of the current task on its executor; cancelling the parent cancels the child.
template <class T>
std::shared_ptr<TaskState<T>> spawnChild(Task<T> task) {
  TaskContext& parent = requireCurrentTask();
  auto child = std::make_shared<TaskState<T>>(parent.executor(), std::move(task));
  child->linkToParent(parent.stopToken());
  child->start();
  return child;
}

}  // namespace detail

// An independent task started by spawn(). Dropping the handle neither cancels nor stops the task.
template <class T>
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {}

  void cancel() {
    if (state_) state_->requestStop();
  }
  bool isCancelled() const { return state_ && state_->stopToken().stop_requested(); }
  bool isFinished() const { return state_ && state_->isFinished(); }
  explicit operator bool() const { return state_ != nullptr; }
  // The same task.
  friend bool operator==(const TaskHandle&, const TaskHandle&) = default;

  // co_await handle.value(): the task's value once it finishes, or its exception.
  // CancellationError when it can never finish because its runtime shut down.
  auto value() const {
    struct Awaiter {
      std::shared_ptr<detail::TaskState<T>> state;
      detail::FirstFinished finished;
      bool await_ready() const { return finished.await_ready(); }
      bool await_suspend(std::coroutine_handle<> handle) { return finished.await_suspend(handle); }
      T await_resume() const { return state->result(); }
    };
    return Awaiter{state_, detail::FirstFinished({state_.get()})};
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// Starts `task` as an independent task on `executor`, which must outlive it. After every
// suspension the task resumes on that executor.
template <class T>
TaskHandle<T> spawn(Executor& executor, Task<T> task) {
  auto state = std::make_shared<detail::TaskState<T>>(executor, std::move(task));
  state->start();
  return TaskHandle<T>(std::move(state));
}

}  // namespace lumora::runtime
