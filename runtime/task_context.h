#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <vector>

#include "runtime/executor.h"

namespace lumora::runtime {

// Thrown by checkCancellation() in a cancelled task, and by awaiting the value of a task that
// never finished because its runtime shut down.
class CancellationError : public std::runtime_error {
 public:
  CancellationError() : std::runtime_error("task cancelled") {}
};

// Cancellation is cooperative and never lost. TaskHandle::cancel() requests a stop on the task's
// stop source; children started by withTimeout() and boundedConcurrentMap() are cancelled with
// it. From that moment isCancelled() is true in the task, at every later suspension point and in
// between. No awaiter throws on cancellation and none swallows it: each one resumes normally and
// says so in its result — sleepFor() returns false (at once, also when already cancelled),
// runOn() yields none without running its function, withTimeout() yields none,
// boundedConcurrentMap() starts no further items — and isCancelled() stays true afterwards.
// Awaiting a Task or a TaskHandle waits as usual. The task decides what to do; checkCancellation()
// turns the state into a CancellationError.

// True inside a task that was cancelled (or whose parent was). False outside any task.
bool isCancelled();
// Throws CancellationError when isCancelled().
void checkCancellation();

namespace detail {

class Resumption;

// One running task: its executor, its stop state, its root coroutine frame and who waits for
// it. Shared by the task's handle and by whatever will resume it next; the frame holds it only
// weakly, so nothing keeps a task alive but a pending resumption or a handle.
class TaskContext : public std::enable_shared_from_this<TaskContext> {
 public:
  TaskContext(Executor& executor, std::coroutine_handle<> frame);
  virtual ~TaskContext();
  TaskContext(const TaskContext&) = delete;
  TaskContext& operator=(const TaskContext&) = delete;

  Executor& executor() const { return executor_; }
  std::stop_token stopToken() const { return stop_.get_token(); }
  void requestStop() { stop_.request_stop(); }
  // A child is cancelled with its parent; the link lives as long as the child.
  void linkToParent(std::stop_token parent);

  // Posts the first run of the frame to the executor.
  void start();
  // Called by the root frame once it has returned or thrown.
  void rootFinished();
  // The task can never run again (its pending resumption was dropped with its runtime): its
  // frame is destroyed and waiters are woken as if it had finished.
  void abandon();

  bool isFinished() const;
  // Order in which tasks finished, process-wide; 0 while running.
  std::uint64_t finishOrder() const;
  // Registers a resumption to wake when the task finishes; false when it already has.
  bool addWaiter(std::shared_ptr<Resumption> waiter, int tag);

 protected:
  // Null once abandoned; throws CancellationError then. Only valid after finishing.
  std::coroutine_handle<> finishedFrame() const;

 private:
  void finish(bool abandoned);

  Executor& executor_;
  std::stop_source stop_;
  struct StopForwarder {
    std::stop_source target;
    void operator()() const { target.request_stop(); }
  };
  std::optional<std::stop_callback<StopForwarder>> parentLink_;

  mutable std::mutex mutex_;
  std::coroutine_handle<> frame_;
  bool abandoned_ = false;
  std::uint64_t finishOrder_ = 0;
  std::vector<std::pair<std::shared_ptr<Resumption>, int>> waiters_;
};

// The task running on the calling thread (nullptr outside tasks).
TaskContext* currentTask();
// Like currentTask(), but an await outside a task is a programming error: throws logic_error.
TaskContext& requireCurrentTask();

// The one way back into a suspended task. Several parties may race to wake it (a timer and a
// cancellation, several children); the first claim wins and the others are ignored. A claim can
// arrive while the awaiter is still setting up (before finishArming()); the awaiter then goes on
// without suspending. A resumption dropped without ever resuming the task (its runtime shut down)
// abandons the task, so suspended frames never leak.
class Resumption : public std::enable_shared_from_this<Resumption> {
 public:
  Resumption(std::shared_ptr<TaskContext> task, std::coroutine_handle<> handle);
  ~Resumption();
  Resumption(const Resumption&) = delete;
  Resumption& operator=(const Resumption&) = delete;

  // Claims with `tag`; the winner's task is posted to its executor. False when another won.
  bool tryResume(int tag);
  // As tryResume(), but resumes on the calling thread: only from a top-level work item that runs
  // on the task's own executor.
  bool tryResumeHere(int tag);
  // Ends the awaiter's setup: true when the task should stay suspended, false when a claim came
  // in meanwhile and it should go on at once.
  bool finishArming();
  // The winning tag (-1 while unclaimed).
  int winner() const;

 private:
  enum class Claim { kLost, kDuringArming, kAfterArming };
  static constexpr int kArming = -2;
  static constexpr int kArmed = -1;
  Claim claim(int tag);
  void resumeNow();

  std::shared_ptr<TaskContext> task_;
  std::coroutine_handle<> handle_;
  std::atomic<int> state_{kArming};
  bool resumed_ = false;
};

// The awaiter side of a Resumption: keeps it weakly (so a suspended frame does not keep itself
// alive) and remembers the winner of a claim that arrived during setup.
class Suspension {
 public:
  // Starts the setup of a suspension of the current task at `handle`.
  std::shared_ptr<Resumption> begin(std::coroutine_handle<> handle);
  // Last step of await_suspend: true to stay suspended. Touch nothing of the awaiter after a
  // true result: the task may already be running elsewhere.
  bool commit(const std::shared_ptr<Resumption>& resumption);
  // In await_resume: the tag that woke the task.
  int outcome() const;

 private:
  std::weak_ptr<Resumption> resumption_;
  int early_ = -1;
};

// Marks the calling thread as running `task` for the scope.
class CurrentTaskScope {
 public:
  explicit CurrentTaskScope(TaskContext* task);
  ~CurrentTaskScope();
  CurrentTaskScope(const CurrentTaskScope&) = delete;
  CurrentTaskScope& operator=(const CurrentTaskScope&) = delete;

 private:
  TaskContext* previous_;
};

}  // namespace detail
}  // namespace lumora::runtime
