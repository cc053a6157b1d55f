#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumora::runtime {

// A fixed set of worker threads taking jobs in FIFO order.
class ThreadPool {
 public:
  explicit ThreadPool(std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // False once shut down; the job is then dropped unrun.
  bool submit(std::function<void()> job);
  // Takes no more jobs; workers end after the job they are running.
  void close();
  // close(), then joins the workers and drops queued jobs. Must not be called from a worker.
  void shutdown();
  std::size_t size() const { return workers_.size(); }

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace lumora::runtime
