#include "runtime/virtual_runtime.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/executor_scope.h"
#include "runtime/loop_observer_list.h"
#include "runtime/task_context.h"

namespace lumora::runtime {

class VirtualRuntime::VirtualClock final : public Clock {
 public:
  explicit VirtualClock(WallTime start) : start_(start) {}
  WallTime wallNow() const override {
    return start_ + std::chrono::duration_cast<WallTime::duration>(continuousNow());
  }
  Duration continuousNow() const override { return Duration(now_.load(std::memory_order_acquire)); }
  void moveTo(Duration t) {
    Duration::rep target = t.count();
    Duration::rep current = now_.load(std::memory_order_acquire);
    while (current < target && !now_.compare_exchange_weak(current, target)) {
    }
  }

 private:
  WallTime start_;
  std::atomic<Duration::rep> now_{0};
};

// The one timeline all executors share. Queues hold it by shared_ptr, so a queue that outlives
// the runtime stays safe to post to (the work is dropped).
struct VirtualRuntime::Core {
  struct Pending {
    const Executor* target;
    bool serial;                            // main and serial queues run one item at a time
    std::shared_ptr<const void> keepAlive;  // a serial queue stays alive while it has work
    WorkItemHandle item;
  };
  using Key = std::pair<Duration, std::uint64_t>;  // (due time, posting order)
  using Queue = std::map<Key, Pending>;

  // Marks an executor as running work on the calling thread for the scope: while its work is on
  // the stack (blocked in a call, or calling the main loop's observers), a serial executor takes
  // no further work.
  class RunningScope {
   public:
    RunningScope(Core& core, const Executor& executor) : core_(core), identity_(executor) {
      std::lock_guard lock(core_.mutex);
      core_.running.push_back(&executor);
    }
    ~RunningScope() {
      std::lock_guard lock(core_.mutex);
      core_.running.pop_back();
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

   private:
    Core& core_;
    ExecutorScope identity_;
  };

  explicit Core(WallTime start) : clock(start) {}

  void schedule(const Executor& target, bool serial, std::shared_ptr<const void> keepAlive, WorkItemHandle item,
                Duration delay) {
    std::lock_guard lock(mutex);
    if (closed) return;
    Key key{clock.continuousNow() + std::max(delay, Duration::zero()), nextSeq++};
    pending.emplace(key, Pending{&target, serial, std::move(keepAlive), std::move(item)});
  }

  // Due time of the earliest work that may run now and is not cancelled; cancelled work passed on
  // the way is dropped.
  std::optional<Duration> nextDue() {
    std::vector<Pending> dropped;
    std::lock_guard lock(mutex);
    const auto next = firstRunnable(dropped);
    if (next == pending.end()) return std::nullopt;
    return next->first.first;
  }

  // Runs the earliest work that may run now if it is due by `limit`; false when there is none.
  // The work runs under its executor's identity and outside any task: work that runs nested in a
  // blocking call must not see the blocked task as its own.
  bool runNext(Duration limit) {
    std::optional<Pending> next;
    std::vector<Pending> dropped;
    {
      std::lock_guard lock(mutex);
      const auto found = firstRunnable(dropped);
      if (found == pending.end() || found->first.first > limit) return false;
      next = std::move(found->second);
      pending.erase(found);
    }
    RunningScope scope(*this, *next->target);
    detail::CurrentTaskScope noTask(nullptr);
    next->item->perform();
    return true;
  }

  bool isRunning(const Executor& executor) {
    std::lock_guard lock(mutex);
    return std::find(running.begin(), running.end(), &executor) != running.end();
  }
  bool isRunningWork() {
    std::lock_guard lock(mutex);
    return !running.empty();
  }

  bool hasLiveWork() {
    std::lock_guard lock(mutex);
    return std::any_of(pending.begin(), pending.end(),
                       [](const auto& entry) { return !entry.second.item->isCancelled(); });
  }

  // Drops all work; the items' functions are destroyed outside the lock since they may post.
  void close() {
    Queue dropped;
    {
      std::lock_guard lock(mutex);
      closed = true;
      dropped.swap(pending);
    }
  }

  VirtualClock clock;
  std::mutex mutex;
  Queue pending;
  // Executors whose work is on the stack, innermost last. The pool is concurrent, so its entries
  // hold nothing back.
  std::vector<const Executor*> running;
  std::uint64_t nextSeq = 0;
  bool closed = false;

 private:
  // Under the lock: the earliest pending item that is not cancelled and whose executor is free.
  // Cancelled items passed on the way move to `dropped`, for the caller to destroy after the lock
  // is released: their functions may post as they go.
  Queue::iterator firstRunnable(std::vector<Pending>& dropped) {
    for (auto entry = pending.begin(); entry != pending.end();) {
      const Pending& candidate = entry->second;
      if (candidate.item->isCancelled()) {
        dropped.push_back(std::move(entry->second));
        entry = pending.erase(entry);
      } else if (candidate.serial &&
                 std::find(running.begin(), running.end(), candidate.target) != running.end()) {
        ++entry;
      } else {
        return entry;
      }
    }
    return pending.end();
  }
};

// The posting side shared by main, pool and serial queues; work is scheduled under the identity
// of the most derived executor, so isCurrent() and currentExecutor() agree.
template <class Base>
class VirtualRuntime::ExecutorBase : public Base {
 public:
  void postItem(WorkItemHandle item, Duration delay) override {
    core_->schedule(*this, isSerial(), keepAlive(), std::move(item), delay);
  }
  bool isCurrent() const override { return currentExecutor() == this; }
  std::string_view label() const override { return label_; }

 protected:
  ExecutorBase(std::shared_ptr<Core> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}
  virtual std::shared_ptr<const void> keepAlive() { return nullptr; }
  virtual bool isSerial() const { return true; }
  Core& core() const { return *core_; }

 private:
  std::shared_ptr<Core> core_;
  std::string label_;
};

class VirtualRuntime::VirtualPool final : public ExecutorBase<Executor> {
 public:
  explicit VirtualPool(std::shared_ptr<Core> core) : ExecutorBase(std::move(core), "pool") {}

 protected:
  bool isSerial() const override { return false; }
};

class VirtualRuntime::VirtualMain final : public ExecutorBase<MainExecutor> {
 public:
  explicit VirtualMain(std::shared_ptr<Core> core) : ExecutorBase(std::move(core), "main") {}

  std::unique_ptr<LoopObserver> addBeforeWaitingObserver(std::function<void()> fn) override {
    return observers_.add(std::move(fn));
  }
  // The observers run as main work; nothing happens while main work is on the stack, since the
  // main loop is busy then.
  void goingIdle() {
    if (core().isRunning(*this)) return;
    Core::RunningScope scope(core(), *this);
    observers_.notify();
  }

 private:
  LoopObserverList observers_;
};

class VirtualRuntime::VirtualSerialQueue final
    : public ExecutorBase<SerialQueue>,
      public std::enable_shared_from_this<VirtualSerialQueue> {
 public:
  VirtualSerialQueue(std::shared_ptr<Core> core, std::string label)
      : ExecutorBase(std::move(core), std::move(label)) {}

 protected:
  std::shared_ptr<const void> keepAlive() override { return shared_from_this(); }
};

VirtualRuntime::VirtualRuntime(WallTime start)
    : core_(std::make_shared<Core>(start)),
      main_(std::make_unique<VirtualMain>(core_)),
      pool_(std::make_unique<VirtualPool>(core_)) {}

VirtualRuntime::~VirtualRuntime() { core_->close(); }

MainExecutor& VirtualRuntime::main() { return *main_; }
Executor& VirtualRuntime::pool() { return *pool_; }

std::shared_ptr<SerialQueue> VirtualRuntime::makeSerialQueue(std::string label) {
  return std::make_shared<VirtualSerialQueue>(core_, std::move(label));
}

const Clock& VirtualRuntime::clock() const { return core_->clock; }

void VirtualRuntime::blockFor(Duration d) {
  if (d <= Duration::zero()) return;
  const Duration target = now() + d;
  // Outside any work the caller is the one who drives virtual time: nothing runs until it does.
  if (core_->isRunningWork()) runThrough(target);
  core_->clock.moveTo(target);
}

Duration VirtualRuntime::now() const { return core_->clock.continuousNow(); }

bool VirtualRuntime::hasPendingWork() const { return core_->hasLiveWork(); }

void VirtualRuntime::settle() {
  for (;;) {
    while (core_->runNext(now())) {
    }
    main_->goingIdle();
    auto next = core_->nextDue();
    if (!next || *next > now()) return;
  }
}

void VirtualRuntime::runThrough(Duration target) {
  for (auto next = core_->nextDue(); next && *next <= target; next = core_->nextDue()) {
    core_->clock.moveTo(*next);
    settle();
  }
}

void VirtualRuntime::runUntilIdle() { settle(); }

void VirtualRuntime::advanceBy(Duration d) {
  const Duration target = now() + std::max(d, Duration::zero());
  runThrough(target);
  core_->clock.moveTo(target);
  settle();
}

WallTime VirtualRuntime::defaultStart() {
  using namespace std::chrono;
  return sys_days{year{2025} / March / 1} + hours{9} + minutes{15};
}

}  // namespace lumora::runtime
