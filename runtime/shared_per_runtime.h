#pragma once

#include <memory>
#include <mutex>

#include "runtime/runtime.h"

namespace lumora::runtime {

// A process-wide object (a labelled queue, say) made on first use from the current runtime and
// shared while anyone holds it. Once nobody holds it, or the current runtime is another one, the
// next use makes a fresh one: nothing can tell the two apart, and a runtime that goes away (as a
// test's does) leaves no object of its own behind.
template <class T>
class SharedPerRuntime {
 public:
  // `make(runtime)` builds the object when there is none to share.
  template <class Make>
  std::shared_ptr<T> get(Make&& make) {
    Runtime& runtime = current();
    std::lock_guard lock(mutex_);
    std::shared_ptr<T> instance = instance_.lock();
    if (instance && runtime_ == &runtime) return instance;
    instance = make(runtime);
    runtime_ = &runtime;
    instance_ = instance;
    return instance;
  }

 private:
  std::mutex mutex_;
  Runtime* runtime_ = nullptr;
  std::weak_ptr<T> instance_;
};

}  // namespace lumora::runtime
