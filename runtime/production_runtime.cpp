/*
 * Runs work on real threads: a timer thread holds delayed items, a thread pool runs pool items and
 * serial-queue drains, and the main loop is driven by runUntil() or by a toolkit through wake-ups.
 * ExecutorBase sends positive delays to the timer thread and everything else to each executor's
 * enqueue(). Core owns all of it; queues share Core and are listed there by weak pointer, so
 * shutdown can close the live ones.
 */
#include "runtime/production_runtime.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/executor_scope.h"
#include "runtime/loop_observer_list.h"
#include "runtime/thread_pool.h"
#include "runtime/timer_thread.h"

namespace lumora::runtime {
namespace {

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point dueAfter(Duration delay) {
  return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(delay);
}

// The posting side shared by pool, main and serial queues: delayed items go through the timer
// thread and come back through enqueue() when due.
template <class Base>
class ExecutorBase : public Base {
 public:
  // Zero or negative delays skip the timer. keepAlive() goes with the item: null for pool and
  // main, which Core owns, and the queue itself for a Queue.
  void postItem(WorkItemHandle item, Duration delay) override {
    if (delay > Duration::zero()) {
      timers_.schedule(dueAfter(delay), *this, keepAlive(), std::move(item));
    } else {
      enqueue(std::move(item));
    }
  }
  // True only inside an ExecutorScope for this executor, which every path that performs its items
  // opens.
  bool isCurrent() const override { return currentExecutor() == this; }
  std::string_view label() const override { return label_; }

 protected:
  ExecutorBase(TimerThread& timers, std::string label) : timers_(timers), label_(std::move(label)) {}
  virtual void enqueue(WorkItemHandle item) = 0;
  virtual std::shared_ptr<const void> keepAlive() { return nullptr; }

 private:
  TimerThread& timers_;
  std::string label_;
};

}  // namespace

class ProductionRuntime::SystemClock final : public Clock {
 public:
  WallTime wallNow() const override { return std::chrono::system_clock::now(); }
  Duration continuousNow() const override {
    return std::chrono::duration_cast<Duration>(SteadyClock::now().time_since_epoch());
  }
};

class ProductionRuntime::PoolExecutor final : public ExecutorBase<Executor> {
 public:
  PoolExecutor(TimerThread& timers, ThreadPool& threads)
      : ExecutorBase(timers, "pool"), threads_(threads) {}

 private:
  void enqueue(WorkItemHandle item) override {
    threads_.submit([this, item = std::move(item)] {
      ExecutorScope scope(*this);
      item->perform();
    });
  }

  ThreadPool& threads_;
};

class ProductionRuntime::MainLoop final : public ExecutorBase<MainExecutor> {
 public:
  explicit MainLoop(TimerThread& timers) : ExecutorBase(timers, "main") {}

  std::unique_ptr<LoopObserver> addBeforeWaitingObserver(std::function<void()> fn) override {
    return observers_.add(std::move(fn));
  }

  // True when a quit ended the run, false at the deadline. Quit is checked first and one item runs
  // per pass, so a quit takes effect after the current item. Observers run only when nothing was
  // taken; idle is re-checked under the lock because work or a quit may have arrived meanwhile,
  // and any wake just goes round the loop again.
  bool runUntil(std::optional<SteadyClock::time_point> deadline) {
    for (;;) {
      if (consumeQuit()) return true;
      if (deadline && SteadyClock::now() >= *deadline) return false;
      if (auto item = take()) {
        ExecutorScope scope(*this);
        item->perform();
        continue;
      }
      goingIdle();
      std::unique_lock lock(mutex_);
      auto idle = [this] { return ready_.empty() && !quit_; };
      if (!idle()) continue;
      if (deadline) {
        wake_.wait_until(lock, *deadline);
      } else {
        wake_.wait(lock);
      }
    }
  }

  // The flag persists until a run consumes it, so a quit with no loop running ends the next run at
  // once.
  void quit() {
    std::lock_guard lock(mutex_);
    quit_ = true;
    wake_.notify_all();
  }

  void setWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(mutex_);
    // A shared pointer to a const function lets enqueue() copy it under the lock and call it
    // outside; an empty function turns wake-ups off, and the reset lets the next post call the new
    // one.
    wakeUp_ = wakeUp ? std::make_shared<const std::function<void()>>(std::move(wakeUp)) : nullptr;
    wakePending_ = false;
  }

  std::size_t processDue() {
    std::deque<WorkItemHandle> batch;
    {
      std::lock_guard lock(mutex_);
      // Reset together with the swap, so a post made while this batch runs calls wakeUp again for
      // the next batch.
      wakePending_ = false;
      batch.swap(ready_);
    }
    ExecutorScope scope(*this);
    for (auto& item : batch) item->perform();
    return batch.size();
  }

  void goingIdle() {
    ExecutorScope scope(*this);
    observers_.notify();
  }

  std::deque<WorkItemHandle> close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // The caller gets the pending items to destroy outside the lock; later posts see closed_.
    return std::exchange(ready_, {});
  }

 private:
  void enqueue(WorkItemHandle item) override {
    std::shared_ptr<const std::function<void()>> wakeUp;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;  // the item is dropped by the caller, outside the lock
      ready_.push_back(std::move(item));
      wake_.notify_one();
      // After processDue(), only the first post calls wakeUp: three posts before the toolkit's
      // next processDue() make a single call.
      if (wakeUp_ && !wakePending_) {
        wakePending_ = true;
        wakeUp = wakeUp_;
      }
    }
    // Called after unlocking, so a callback that posts to main or calls setWakeUp() does not wait
    // on mutex_ held by this thread.
    if (wakeUp) (*wakeUp)();
  }

  WorkItemHandle take() {
    std::lock_guard lock(mutex_);
    if (ready_.empty()) return nullptr;
    auto item = std::move(ready_.front());
    ready_.pop_front();
    return item;
  }

  bool consumeQuit() {
    std::lock_guard lock(mutex_);
    return std::exchange(quit_, false);
  }

  LoopObserverList observers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<WorkItemHandle> ready_;
  bool quit_ = false;
  bool closed_ = false;
  std::shared_ptr<const std::function<void()>> wakeUp_;
  bool wakePending_ = false;
};

struct ProductionRuntime::Core {
  // Initialisation follows declaration order: timers and threads come before pool and main, which
  // keep references to them, and are destroyed after them.
  explicit Core(std::size_t poolThreads)
      : threads(poolThreads), pool(timers, threads), main(timers) {}

  void registerQueue(const std::shared_ptr<Queue>& queue) {
    std::lock_guard lock(queuesMutex);
    // Pruning on each registration keeps expired queues from piling up in the list.
    std::erase_if(queues, [](const auto& weak) { return weak.expired(); });
    queues.push_back(queue);
  }

  void shutdown();

  bool isShutDown = false;
  SystemClock clock;
  TimerThread timers;
  ThreadPool threads;
  PoolExecutor pool;
  MainLoop main;
  std::mutex queuesMutex;
  std::vector<std::weak_ptr<Queue>> queues;
};

// Drains on the pool: at most one drain job per queue is queued or running, which keeps the
// queue serial; a drain hands the worker back after a few items so busy queues share the pool.
class ProductionRuntime::Queue final : public ExecutorBase<SerialQueue>,
                                       public std::enable_shared_from_this<Queue> {
 public:
  // Holding Core keeps the timers and thread pool objects alive for a queue that outlives its
  // runtime.
  Queue(std::shared_ptr<Core> core, std::string label)
      : ExecutorBase(core->timers, std::move(label)), core_(std::move(core)) {}

  std::deque<WorkItemHandle> close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    return std::exchange(items_, {});
  }

 protected:
  std::shared_ptr<const void> keepAlive() override { return shared_from_this(); }

 private:
  // After this many items a drain resubmits itself instead of continuing, returning the worker to
  // the pool; draining_ stays true meanwhile, so no second drain is queued.
  static constexpr int kItemsPerTurn = 16;

  void enqueue(WorkItemHandle item) override {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;  // the item is dropped by the caller, outside the lock
      items_.push_back(std::move(item));
      // Only the post that flips draining_ from false submits a drain. drain() clears it under
      // this same mutex when it finds the deque empty, so an item pushed after that sees false and
      // starts a new drain.
      if (draining_) return;
      draining_ = true;
    }
    // Submitted outside the lock; the captured pointer keeps the queue alive until the drain runs.
    core_->threads.submit([self = shared_from_this()] { self->drain(); });
  }

  void drain() {
    ExecutorScope scope(*this);
    // Example: 40 items posted at once run as drains of 16, 16 and 8; the third then finds the
    // deque empty and clears draining_.
    for (int turn = 0; turn < kItemsPerTurn; ++turn) {
      WorkItemHandle item;
      {
        std::lock_guard lock(mutex_);
        if (items_.empty()) {
          draining_ = false;
          return;
        }
        item = std::move(items_.front());
        items_.pop_front();
      }
      item->perform();
    }
    core_->threads.submit([self = shared_from_this()] { self->drain(); });
  }

  std::shared_ptr<Core> core_;
  std::mutex mutex_;
  std::deque<WorkItemHandle> items_;
  bool draining_ = false;
  bool closed_ = false;
};

void ProductionRuntime::Core::shutdown() {
  // A second call returns at once, so the destructor may follow an explicit shutdown().
  if (std::exchange(isShutDown, true)) return;
  // Everything stops taking work first, so that dropping work (which can abandon tasks, which
  // post again) only ever meets closed doors.
  timers.close();
  threads.close();
  // Collects the drained items; this vector is destroyed on return, after both threads have been
  // shut down.
  std::vector<std::deque<WorkItemHandle>> dropped;
  dropped.push_back(main.close());
  {
    // Live queues are copied under queuesMutex and closed after it is released, so no queue lock
    // is taken while it is held.
    std::vector<std::shared_ptr<Queue>> live;
    {
      std::lock_guard lock(queuesMutex);
      for (const auto& weak : queues) {
        if (auto queue = weak.lock()) live.push_back(std::move(queue));
      }
    }
    for (const auto& queue : live) dropped.push_back(queue->close());
  }
  timers.shutdown();
  threads.shutdown();
}

ProductionRuntime::ProductionRuntime() : ProductionRuntime(Options{}) {}

ProductionRuntime::ProductionRuntime(Options options)
    : core_(std::make_shared<Core>(std::max<std::size_t>(options.poolThreads, 1))) {}

ProductionRuntime::~ProductionRuntime() { core_->shutdown(); }

void ProductionRuntime::shutdown() { core_->shutdown(); }

MainExecutor& ProductionRuntime::main() { return core_->main; }
Executor& ProductionRuntime::pool() { return core_->pool; }

std::shared_ptr<SerialQueue> ProductionRuntime::makeSerialQueue(std::string label) {
  auto queue = std::make_shared<Queue>(core_, std::move(label));
  core_->registerQueue(queue);
  return queue;
}

const Clock& ProductionRuntime::clock() const { return core_->clock; }

void ProductionRuntime::blockFor(Duration d) {
  if (d > Duration::zero()) std::this_thread::sleep_for(d);
}

void ProductionRuntime::runMainLoop() { core_->main.runUntil(std::nullopt); }

bool ProductionRuntime::runMainLoopFor(Duration d) { return core_->main.runUntil(dueAfter(d)); }

void ProductionRuntime::quitMainLoop() { core_->main.quit(); }

void ProductionRuntime::setMainWakeUp(std::function<void()> wakeUp) {
  core_->main.setWakeUp(std::move(wakeUp));
}

std::size_t ProductionRuntime::processDueMainWork() { return core_->main.processDue(); }

void ProductionRuntime::runBeforeWaitingObservers() { core_->main.goingIdle(); }

std::size_t ProductionRuntime::poolThreads() const { return core_->threads.size(); }

std::size_t ProductionRuntime::defaultPoolThreads() {
  // hardware_concurrency() may report 0, counted as 1; 2 hardware threads give max(16, 8) = 16,
  // and 8 give 32.
  return std::max<std::size_t>(16, 4 * std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace lumora::runtime
