/*
 * Holds callbacks that notify() runs, each registered through a token that removes it when
 * destroyed. Tokens hold the shared state weakly, so one may outlive the list. notify() copies the
 * entries under the mutex and calls them outside it, so a callback may add or drop observers
 * without deadlock.
 */
#include "runtime/loop_observer_list.h"

#include <algorithm>
#include <atomic>

namespace lumora::runtime {

struct LoopObserverList::Entry {
  explicit Entry(std::function<void()> f) : fn(std::move(f)) {}
  std::function<void()> fn;
  std::atomic<bool> removed{false};
};

struct LoopObserverList::State {
  std::mutex mutex;
  std::vector<std::shared_ptr<Entry>> entries;
};

// Holds the list weakly so a token that outlives its main loop is harmless.
class LoopObserverList::Token final : public LoopObserver {
 public:
  Token(std::weak_ptr<State> state, std::shared_ptr<Entry> entry)
      : state_(std::move(state)), entry_(std::move(entry)) {}
  ~Token() override {
    // Set before erasing, so a notify already holding a copy skips this entry.
    entry_->removed.store(true, std::memory_order_release);
    if (auto state = state_.lock()) {
      std::lock_guard lock(state->mutex);
      std::erase(state->entries, entry_);
    }
  }

 private:
  std::weak_ptr<State> state_;
  std::shared_ptr<Entry> entry_;
};

LoopObserverList::LoopObserverList() : state_(std::make_shared<State>()) {}
LoopObserverList::~LoopObserverList() = default;

std::unique_ptr<LoopObserver> LoopObserverList::add(std::function<void()> fn) {
  auto entry = std::make_shared<Entry>(std::move(fn));
  {
    std::lock_guard lock(state_->mutex);
    state_->entries.push_back(entry);
  }
  return std::make_unique<Token>(state_, std::move(entry));
}

void LoopObserverList::notify() {
  std::vector<std::shared_ptr<Entry>> snapshot;
  {
    std::lock_guard lock(state_->mutex);
    snapshot = state_->entries;
  }
  for (const auto& entry : snapshot) {
    if (!entry->removed.load(std::memory_order_acquire)) entry->fn();
  }
}

}  // namespace lumora::runtime
