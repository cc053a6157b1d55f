#include "engine/tracker/keyed_debounce.h"

#include <atomic>
#include <utility>
#include <vector>

#include "runtime/runtime.h"
#include "runtime/spawn.h"
#include "runtime/task_context.h"

namespace vitrail {

namespace runtime = lumora::runtime;

struct KeyedDebounce::Keys {
  struct Slot {
    std::vector<Operation> queued;
    // The key's newest run; a newer call cancels it.
    std::shared_ptr<Run> run;
  };

  explicit Keys(std::shared_ptr<runtime::SerialQueue> queue) : hopQueue(std::move(queue)) {}

  const std::shared_ptr<runtime::SerialQueue> hopQueue;
  std::mutex mutex;
  std::unordered_map<std::string, Slot> slots;
};

// One call's run: the wait on the pool, the hop through the queue, the return to the pool and the
// operations. Its three steps' work items live in it, so that a call costs one allocation.
class KeyedDebounce::Run : public std::enable_shared_from_this<Run> {
 public:
  Run(std::shared_ptr<Keys> keys, const std::string& key, runtime::Executor& pool)
      : keys_(std::move(keys)), key_(key), pool_(pool) {}

  void start(runtime::Duration interval) { pool_.postItem(handle(waited_), interval); }

  // With the keys' mutex held. The operations already taken still run, each seeing the
  // cancellation where it checks. Answers the run's task, for the caller to let go once the mutex
  // is released: the task holds the run while it is at work, so the run must not hold it back.
  [[nodiscard]] runtime::TaskHandle<void> cancelLocked() {
    cancelled_.store(true, std::memory_order_release);
    waited_.cancel();
    hopped_.cancel();
    returned_.cancel();
    task_.cancel();
    return std::exchange(task_, {});
  }

 private:
  runtime::WorkItemHandle handle(runtime::WorkItem& item) { return {shared_from_this(), &item}; }
  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

  void afterWait() {
    if (!isCancelled()) keys_->hopQueue->postItem(handle(hopped_));
  }
  void afterHop() { pool_.postItem(handle(returned_)); }

  // Back on the pool: takes the key's operations and performs them in order.
  void perform() {
    {
      std::lock_guard lock(keys_->mutex);
      if (isCancelled()) return;
      const auto slot = keys_->slots.find(key_);
      if (slot == keys_->slots.end()) return;
      taken_.swap(slot->second.queued);
    }
    for (std::size_t i = 0; i < taken_.size(); ++i) {
      const auto* immediate = std::get_if<Operation::Immediate>(&taken_[i].body_);
      if (immediate == nullptr) {
        awaitFrom(i);
        return;
      }
      try {
        (*immediate)();
      } catch (const runtime::CancellationError&) {
      } catch (...) {
        // An operation that throws ends the run, as it would end a task.
        break;
      }
    }
    giveBack();
  }

  void awaitFrom(std::size_t first) {
    runtime::TaskHandle<void> task = runtime::spawn(pool_, awaitRest(shared_from_this(), first));
    std::lock_guard lock(keys_->mutex);
    if (isCancelled()) {
      task.cancel();
    } else {
      task_ = std::move(task);
    }
  }

  // The run is held by a local, not by the parameter: a finished task keeps its frame, and with it
  // its parameters, for as long as its handle lives, which the run holds.
  static runtime::Task<void> awaitRest(std::shared_ptr<Run> held, std::size_t first) {
    const std::shared_ptr<Run> run = std::move(held);
    for (std::size_t i = first; i < run->taken_.size(); ++i) {
      auto& body = run->taken_[i].body_;
      try {
        if (const auto* immediate = std::get_if<Operation::Immediate>(&body)) {
          (*immediate)();
        } else {
          runtime::Task<void> operation = std::get<Operation::Awaited>(body)();
          co_await std::move(operation);
        }
      } catch (const runtime::CancellationError&) {
      }
    }
    run->giveBack();
  }

  // The emptied list goes back to its key, so that the key's next call queues without allocating.
  void giveBack() {
    taken_.clear();
    std::lock_guard lock(keys_->mutex);
    const auto slot = keys_->slots.find(key_);
    if (slot != keys_->slots.end() && slot->second.queued.empty()) slot->second.queued.swap(taken_);
  }

  const std::shared_ptr<Keys> keys_;
  const std::string key_;
  runtime::Executor& pool_;
  std::atomic<bool> cancelled_{false};
  // The task that awaits operations, once there is one; guarded by the keys' mutex.
  runtime::TaskHandle<void> task_;
  std::vector<Operation> taken_;
  runtime::WorkItem waited_{[this] { afterWait(); }};
  runtime::WorkItem hopped_{[this] { afterHop(); }};
  runtime::WorkItem returned_{[this] { perform(); }};
};

KeyedDebounce::KeyedDebounce(std::shared_ptr<runtime::SerialQueue> hopQueue)
    : keys_(std::make_shared<Keys>(std::move(hopQueue))) {}

KeyedDebounce::~KeyedDebounce() { cancelAll(); }

void KeyedDebounce::debounce(std::string key, runtime::Duration interval, Operation operation) {
  auto run = std::make_shared<Run>(keys_, key, runtime::current().pool());
  std::shared_ptr<Run> previous;
  runtime::TaskHandle<void> previousTask;
  {
    std::lock_guard lock(keys_->mutex);
    Keys::Slot& slot = keys_->slots[std::move(key)];
    slot.queued.push_back(std::move(operation));
    if (slot.run) previousTask = slot.run->cancelLocked();
    previous = std::exchange(slot.run, run);
  }
  run->start(interval);
}

void KeyedDebounce::cancelAll() {
  std::unordered_map<std::string, Keys::Slot> dropped;
  std::vector<runtime::TaskHandle<void>> tasks;
  {
    std::lock_guard lock(keys_->mutex);
    for (auto& [key, slot] : keys_->slots) {
      if (slot.run) tasks.push_back(slot.run->cancelLocked());
    }
    dropped.swap(keys_->slots);
  }
}

std::size_t KeyedDebounce::pendingOperationCount() const {
  std::lock_guard lock(keys_->mutex);
  std::size_t count = 0;
  for (const auto& [key, slot] : keys_->slots) count += slot.queued.size();
  return count;
}

}  // namespace vitrail
