/*
 * Holds a cancel callback that runs at most once: on cancel(), on destruction, or when another
 * subscription is move-assigned over it. An empty callback means inactive.
 */
#pragma once

#include <functional>
#include <utility>

namespace lumora::runtime {

// Ends a subscription when cancelled or destroyed; movable, not copyable.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    // The callback is cleared before it runs, so a cancel() reached again from inside it finds
    // nothing to call.
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  bool isActive() const { return cancel_ != nullptr; }

 private:
  std::function<void()> cancel_;
};

}  // namespace lumora::runtime
