/*
 * Runs jobs on a fixed set of worker threads that share one mutex-guarded deque and condition
 * variable. Each worker takes the front job and runs it outside the lock. Once close() sets
 * stopping_, workers return at their next check even if jobs remain, and shutdown() joins them
 * before destroying the leftovers unrun.
 */
#include "runtime/thread_pool.h"

#include <utility>

namespace lumora::runtime {

ThreadPool::ThreadPool(std::size_t threads) {
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() { shutdown(); }

bool ThreadPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      wake_.notify_one();
      return true;
    }
  }
  // Dropped outside the lock: destroying a job can submit again.
  job = nullptr;
  return false;
}

void ThreadPool::close() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void ThreadPool::shutdown() {
  close();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  // Destroyed after the workers are joined and the lock is released.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(jobs_);
  }
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Stopping takes priority over queued jobs: a worker leaves without draining them.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace lumora::runtime
