#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/executor.h"
#include "runtime/subscription.h"

namespace lumora::runtime {

// Publish/subscribe for values of T. send() never fails and may be called from any thread, also
// from inside a handler. Without an executor a handler runs synchronously on the sender's thread,
// in subscription order; with one, each delivery is posted there. Once cancel() returns (or the
// Subscription is destroyed) no delivery to that handler starts any more — deliveries already
// posted are dropped when their turn comes. A delivery already running on another thread at that
// moment finishes. No lock is held while a handler runs, so handlers may send, subscribe and
// cancel freely.
template <class T>
class Subject {
 public:
  using Handler = std::function<void(const T&)>;

  Subject() : state_(std::make_shared<State>()) {}
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  [[nodiscard]] Subscription subscribe(Handler handler, Executor* deliverOn = nullptr) {
    auto subscriber = std::make_shared<Subscriber>(std::move(handler), deliverOn);
    {
      std::lock_guard lock(state_->mutex);
      state_->subscribers.push_back(subscriber);
    }
    return Subscription([weakState = std::weak_ptr<State>(state_), subscriber] {
      subscriber->active.store(false, std::memory_order_release);
      if (auto state = weakState.lock()) {
        std::lock_guard lock(state->mutex);
        std::erase(state->subscribers, subscriber);
      }
    });
  }

  void send(const T& value) const {
    std::vector<std::shared_ptr<Subscriber>> subscribers;
    {
      std::lock_guard lock(state_->mutex);
      subscribers = state_->subscribers;
    }
    std::shared_ptr<const T> shared;
    for (const auto& subscriber : subscribers) {
      if (subscriber->deliverOn == nullptr) {
        subscriber->deliver(value);
        continue;
      }
      if (!shared) shared = std::make_shared<const T>(value);
      subscriber->deliverOn->post([subscriber, shared] { subscriber->deliver(*shared); });
    }
  }

  std::size_t subscriberCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->subscribers.size();
  }

 private:
  struct Subscriber {
    Subscriber(Handler h, Executor* executor) : handler(std::move(h)), deliverOn(executor) {}
    void deliver(const T& value) const {
      if (active.load(std::memory_order_acquire)) handler(value);
    }
    Handler handler;
    Executor* deliverOn;
    std::atomic<bool> active{true};
  };
  struct State {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Subscriber>> subscribers;
  };

  std::shared_ptr<State> state_;
};

}  // namespace lumora::runtime
