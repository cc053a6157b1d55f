#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/spawn.h"
#include "runtime/task.h"

namespace vitrail {

// Deferred work under string keys that keeps every queued operation. A burst of calls with one key
// yields one run, one interval after the last call, performing every operation queued during the
// burst in order. Before running them the run waits for `hopQueue` to drain what was queued on it,
// so that every accessibility event already waiting there is handled first.
//
// Runs are independent tasks on the runtime's pool. Thread-safe; the two dictionaries have a lock
// each, never held together nor across a call out.
class KeyedDebounce {
 public:
  using Operation = std::function<lumora::runtime::Task<void>()>;

  explicit KeyedDebounce(std::shared_ptr<lumora::runtime::SerialQueue> hopQueue);
  // Cancels every pending run.
  ~KeyedDebounce();
  KeyedDebounce(const KeyedDebounce&) = delete;
  KeyedDebounce& operator=(const KeyedDebounce&) = delete;

  void debounce(std::string key, lumora::runtime::Duration interval, Operation operation);
  // Cancels every pending run and drops every queued operation unrun.
  void cancelAll();
  std::size_t pendingOperationCount() const;

 private:
  struct Pending {
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::vector<Operation>> operations;
  };

  static lumora::runtime::Task<void> run(std::shared_ptr<Pending> pending,
                                         std::shared_ptr<lumora::runtime::SerialQueue> hopQueue, std::string key,
                                         lumora::runtime::Duration interval);

  const std::shared_ptr<lumora::runtime::SerialQueue> hopQueue_;
  // Shared with the runs, which may outlive this object.
  const std::shared_ptr<Pending> pending_;
  std::mutex tasksMutex_;
  std::unordered_map<std::string, lumora::runtime::TaskHandle<void>> tasks_;
};

}  // namespace vitrail
