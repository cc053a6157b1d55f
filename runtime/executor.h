#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/clock.h"

namespace lumora::runtime {

// A unit of deferred work that can be cancelled until it starts. A cancelled item never runs.
class WorkItem {
 public:
  explicit WorkItem(std::function<void()> fn) : fn_(std::move(fn)) {}
  WorkItem(const WorkItem&) = delete;
  WorkItem& operator=(const WorkItem&) = delete;

  void cancel() { cancelled_.store(true, std::memory_order_release); }
  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

  // Runs the work unless it was cancelled; the function is released afterwards either way.
  void perform() {
    auto fn = std::move(fn_);
    fn_ = nullptr;
    if (!isCancelled() && fn) fn();
  }

 private:
  std::function<void()> fn_;
  std::atomic<bool> cancelled_{false};
};

using WorkItemHandle = std::shared_ptr<WorkItem>;

// Somewhere work runs: the main thread, a labelled serial queue or the shared pool.
class Executor {
 public:
  virtual ~Executor() = default;
  void post(std::function<void()> fn) { postItem(std::make_shared<WorkItem>(std::move(fn))); }
  // Runs `fn` after `delay` on the continuous clock unless the returned item is cancelled first.
  WorkItemHandle postAfter(Duration delay, std::function<void()> fn) {
    auto item = std::make_shared<WorkItem>(std::move(fn));
    postItem(item, delay);
    return item;
  }
  // Schedules an existing item (a cancelled item is dropped when its turn comes).
  virtual void postItem(WorkItemHandle item, Duration delay = Duration::zero()) = 0;
  // True while the calling thread is running work of this executor.
  virtual bool isCurrent() const = 0;
  virtual std::string_view label() const = 0;
};

// A labelled serial queue: work runs one item at a time in FIFO order of posting (delayed
// items in order of their due time, ties in posting order).
class SerialQueue : public Executor {};

// Token of an observer of the main loop; removing it (or destroying it) stops the calls.
class LoopObserver {
 public:
  virtual ~LoopObserver() = default;
};

// The main thread and its run loop.
class MainExecutor : public Executor {
 public:
  // `fn` runs each time the main loop is about to wait for more work, until the token goes.
  virtual std::unique_ptr<LoopObserver> addBeforeWaitingObserver(std::function<void()> fn) = 0;
};

}  // namespace lumora::runtime
