#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/executor.h"

namespace lumora::runtime {

// The before-waiting observers of a main loop. Thread-safe; an observer may add or remove
// observers (itself included) while it runs, and a removed observer is not called again.
class LoopObserverList {
 public:
  LoopObserverList();
  ~LoopObserverList();
  LoopObserverList(const LoopObserverList&) = delete;
  LoopObserverList& operator=(const LoopObserverList&) = delete;

  std::unique_ptr<LoopObserver> add(std::function<void()> fn);
  // Calls every observer registered now, in the order they were added.
  void notify();

 private:
  struct Entry;
  struct State;
  class Token;
  std::shared_ptr<State> state_;
};

}  // namespace lumora::runtime
