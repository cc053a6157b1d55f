#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace lumora::runtime {

// An immutable value that one thread replaces while others read it. Readers get
// a shared pointer to the value current at the time of reading, so a
// replacement never pulls a value from under a reader.
//
// Guarded by a mutex rather than std::atomic<std::shared_ptr>: the latter's
// lock-bit implementation in libstdc++ is invisible to ThreadSanitizer, and the
// critical sections here are two pointer copies.
template <typename T>
class SharedSnapshot {
 public:
  constexpr SharedSnapshot() = default;
  explicit SharedSnapshot(std::shared_ptr<const T> value) : value_(std::move(value)) {}
  SharedSnapshot(const SharedSnapshot&) = delete;
  SharedSnapshot& operator=(const SharedSnapshot&) = delete;

  std::shared_ptr<const T> load() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void store(std::shared_ptr<const T> value) {
    {
      std::lock_guard lock(mutex_);
      value_.swap(value);
    }
    // `value` now holds the previous value, released here outside the lock in
    // case its destructor takes time or reads this snapshot again.
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const T> value_;
};

}  // namespace lumora::runtime
