#pragma once

#include "runtime/executor.h"

namespace lumora::runtime {

// The executor whose work the calling thread is running right now (nullptr outside any work).
// Executors answer isCurrent() from it, so the answer is right on every thread and for nested runs.
const Executor* currentExecutor();

// Marks the calling thread as running work of `executor` for the scope; restores the previous one.
class ExecutorScope {
 public:
  explicit ExecutorScope(const Executor& executor);
  ~ExecutorScope();
  ExecutorScope(const ExecutorScope&) = delete;
  ExecutorScope& operator=(const ExecutorScope&) = delete;

 private:
  const Executor* previous_;
};

}  // namespace lumora::runtime
