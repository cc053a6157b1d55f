#pragma once

#include <memory>
#include <string>

#include "runtime/clock.h"
#include "runtime/executor.h"

namespace lumora::runtime {

// One world of time and threads: the production runtime (real threads) or virtual time.
class Runtime {
 public:
  virtual ~Runtime() = default;
  virtual MainExecutor& main() = 0;
  // The shared concurrent executor for independent tasks.
  virtual Executor& pool() = 0;
  virtual std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) = 0;
  virtual const Clock& clock() const = 0;
  // A synchronous call that takes `d` (a platform call waiting out its timeout): the production
  // runtime blocks the calling thread; virtual time runs the other executors' work meanwhile.
  virtual void blockFor(Duration d) = 0;
};

// The process's runtime, installed once by the composition root (or per test).
Runtime& current();
bool hasCurrent();
void setCurrent(Runtime* runtime);

// Installs a runtime for a scope and restores the previous one.
class ScopedRuntime {
 public:
  explicit ScopedRuntime(Runtime& runtime);
  ~ScopedRuntime();
  ScopedRuntime(const ScopedRuntime&) = delete;
  ScopedRuntime& operator=(const ScopedRuntime&) = delete;

 private:
  Runtime* previous_;
};

}  // namespace lumora::runtime
