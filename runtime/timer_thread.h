#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/executor.h"

namespace lumora::runtime {

// Holds delayed work until it is due, then posts it to its executor. One thread for all delayed
// work of a runtime; items due at the same instant are posted in the order they were scheduled.
class TimerThread {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  TimerThread();
  ~TimerThread();
  TimerThread(const TimerThread&) = delete;
  TimerThread& operator=(const TimerThread&) = delete;

  // `keepAlive` keeps the target alive while the item waits. Dropped once shut down.
  void schedule(TimePoint due, Executor& target, std::shared_ptr<const void> keepAlive,
                WorkItemHandle item);
  // Takes nothing more; the thread ends after the item it is posting.
  void close();
  // close(), then joins the thread and drops what is still waiting.
  void shutdown();

 private:
  struct Entry {
    Executor* target;
    std::shared_ptr<const void> keepAlive;
    WorkItemHandle item;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::pair<TimePoint, std::uint64_t>, Entry> entries_;
  std::uint64_t nextSeq_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace lumora::runtime
