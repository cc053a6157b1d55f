#include "engine/tracker/keyed_debounce.h"

#include <utility>

#include "runtime/run_on.h"
#include "runtime/runtime.h"
#include "runtime/sleep.h"
#include "runtime/task_context.h"

namespace vitrail {

namespace runtime = lumora::runtime;

KeyedDebounce::KeyedDebounce(std::shared_ptr<runtime::SerialQueue> hopQueue)
    : hopQueue_(std::move(hopQueue)), pending_(std::make_shared<Pending>()) {}

KeyedDebounce::~KeyedDebounce() { cancelAll(); }

void KeyedDebounce::debounce(std::string key, runtime::Duration interval, Operation operation) {
  {
    std::lock_guard lock(pending_->mutex);
    pending_->operations[key].push_back(std::move(operation));
  }
  std::lock_guard lock(tasksMutex_);
  runtime::TaskHandle<void>& slot = tasks_[key];
  slot.cancel();
  slot = runtime::spawn(runtime::current().pool(), run(pending_, hopQueue_, key, interval));
}

void KeyedDebounce::cancelAll() {
  std::unordered_map<std::string, runtime::TaskHandle<void>> taken;
  {
    std::lock_guard lock(tasksMutex_);
    taken.swap(tasks_);
  }
  for (auto& [key, task] : taken) task.cancel();
  std::lock_guard lock(pending_->mutex);
  pending_->operations.clear();
}

std::size_t KeyedDebounce::pendingOperationCount() const {
  std::lock_guard lock(pending_->mutex);
  std::size_t count = 0;
  for (const auto& [key, operations] : pending_->operations) count += operations.size();
  return count;
}

runtime::Task<void> KeyedDebounce::run(std::shared_ptr<Pending> pending, std::shared_ptr<runtime::SerialQueue> hopQueue,
                                       std::string key, runtime::Duration interval) {
  const bool slept = co_await runtime::sleepFor(interval);
  if (!slept) co_return;
  if (runtime::isCancelled()) co_return;
  auto drained = [] {};
  co_await runtime::runOn(*hopQueue, drained);
  if (runtime::isCancelled()) co_return;
  std::vector<Operation> operations;
  {
    std::lock_guard lock(pending->mutex);
    if (auto found = pending->operations.find(key); found != pending->operations.end()) {
      operations = std::move(found->second);
      pending->operations.erase(found);
    }
  }
  // A newer call under the key cancels this run while it works; the operations it took still
  // run, each seeing the cancellation where it checks.
  for (Operation& operation : operations) {
    try {
      co_await operation();
    } catch (const runtime::CancellationError&) {
    }
  }
}

}  // namespace vitrail
