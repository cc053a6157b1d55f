/*
 * Runs a callback repeatedly on an executor by keeping one delayed work item pending at a time.
 * The constructor posts the first item. Each firing runs the tick and then posts the next item.
 * The timer owns its State through a shared pointer. stop() clears the running flag and cancels
 * the pending item under the State's mutex.
 */
#include "runtime/repeating_timer.h"

#include <mutex>
#include <utility>

namespace lumora::runtime {

// Pending ticks hold the state weakly: a destroyed timer leaves nothing that could fire.
struct RepeatingTimer::State : std::enable_shared_from_this<State> {
  State(Executor& e, Duration i, std::function<void()> t)
      : executor(e), interval(i), tick(std::move(t)) {}

  void schedule() {
    std::lock_guard lock(mutex);
    if (!running) return;
    pending = executor.postAfter(interval, [weak = weak_from_this()] {
      if (auto state = weak.lock()) state->fire();
    });
  }
  void fire() {
    // The flag is checked before the tick, so an item already dequeued when stop() ran does
    // nothing. schedule() checks again under the lock, so a stop() during the tick prevents the
    // next posting.
    if (!isRunning()) return;
    tick();
    schedule();
  }
  void stop() {
    std::lock_guard lock(mutex);
    running = false;
    if (pending) pending->cancel();
  }
  bool isRunning() const {
    std::lock_guard lock(mutex);
    return running;
  }

  Executor& executor;
  const Duration interval;
  const std::function<void()> tick;
  mutable std::mutex mutex;
  WorkItemHandle pending;
  bool running = true;
};

RepeatingTimer::RepeatingTimer(Executor& executor, Duration interval, std::function<void()> tick)
    : state_(std::make_shared<State>(executor, interval, std::move(tick))) {
  state_->schedule();
}

RepeatingTimer& RepeatingTimer::operator=(RepeatingTimer&& other) noexcept {
  if (this != &other) {
    // The replaced timer is stopped before it takes the other's state, and the moved-from timer is
    // left empty so its later stop() or destruction does nothing.
    stop();
    state_ = std::move(other.state_);
  }
  return *this;
}

RepeatingTimer::~RepeatingTimer() { stop(); }

void RepeatingTimer::stop() {
  if (state_) state_->stop();
}

// A default-constructed or moved-from timer has no state and reports false.
bool RepeatingTimer::isRunning() const { return state_ && state_->isRunning(); }

}  // namespace lumora::runtime
