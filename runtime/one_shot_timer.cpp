/*
 * Keeps at most one pending executor item per timer, in shared state that the posted callback
 * reaches through a weak pointer.
 */
#include "runtime/one_shot_timer.h"

#include <mutex>
#include <utility>

namespace lumora::runtime {

struct OneShotTimer::State {
  explicit State(Executor& e) : executor(e) {}
  Executor& executor;
  mutable std::mutex mutex;
  WorkItemHandle pending;
  std::uint64_t generation = 0;  // tells a stale call from the current one
};

OneShotTimer::OneShotTimer(Executor& executor) : state_(std::make_shared<State>(executor)) {}

OneShotTimer::~OneShotTimer() { cancel(); }

void OneShotTimer::start(Duration delay, std::function<void()> fire) {
  std::lock_guard lock(state_->mutex);
  if (state_->pending) state_->pending->cancel();
  // Each start gets a new number; a callback whose number no longer matches belongs to a replaced
  // call and leaves the newer handle alone.
  const std::uint64_t generation = ++state_->generation;
  state_->pending = state_->executor.postAfter(
      delay, [weak = std::weak_ptr(state_), generation, fire = std::move(fire)] {
        if (auto state = weak.lock()) {
          std::lock_guard inner(state->mutex);
          // The lock ends with this block, before fire(), so fire may restart the timer.
          if (state->generation == generation) state->pending.reset();
        }
        fire();
      });
}

void OneShotTimer::cancel() {
  std::lock_guard lock(state_->mutex);
  if (state_->pending) std::exchange(state_->pending, nullptr)->cancel();
}

bool OneShotTimer::isPending() const {
  std::lock_guard lock(state_->mutex);
  return state_->pending != nullptr;
}

}  // namespace lumora::runtime
