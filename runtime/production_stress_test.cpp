#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "runtime/bounded_concurrent_map.h"
#include "runtime/production_runtime.h"
#include "runtime/run_on.h"
#include "runtime/sleep.h"
#include "runtime/spawn.h"
#include "runtime/subject.h"
#include "runtime/with_timeout.h"

// Hammers the production runtime from many threads at once. The assertions hold under any
// interleaving; ThreadSanitizer and AddressSanitizer builds check the rest. Waits are on
// completion, never on the clock; the guard timeout only turns a hang into a failure.
namespace lumora::runtime {
namespace {

constexpr auto kHangGuard = std::chrono::seconds(60);
constexpr int kQueues = 6;

void waitOrFail(std::future<void>& done) {
  ASSERT_EQ(done.wait_for(kHangGuard), std::future_status::ready) << "hung";
}

// Counts down and fulfils a promise at zero, from whichever thread gets there.
class Countdown {
 public:
  explicit Countdown(int count) : left_(count) {
    if (count == 0) done_.set_value();
  }
  void arrive() {
    if (left_.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.set_value();
  }
  std::future<void> future() { return done_.get_future(); }

 private:
  std::atomic<int> left_;
  std::promise<void> done_;
};

class ProductionStressTest : public ::testing::Test {
 protected:
  ProductionStressTest() {
    for (int i = 0; i < kQueues; ++i) queues.push_back(rt.makeSerialQueue("q" + std::to_string(i)));
  }
  ProductionRuntime rt;
  std::vector<std::shared_ptr<SerialQueue>> queues;
};

TEST_F(ProductionStressTest, QueuesStaySerialAndFifoPerProducer) {
  constexpr int kProducers = 4;
  constexpr int kItems = 400;
  struct QueueCheck {
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> lastSeen = std::vector<int>(kProducers, -1);  // touched only on the queue
    bool outOfOrder = false;
  };
  std::vector<QueueCheck> checks(kQueues);
  Countdown remaining(kProducers * kItems * kQueues);
  auto done = remaining.future();

  std::vector<std::jthread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kItems; ++i) {
        for (int q = 0; q < kQueues; ++q) {
          queues[static_cast<std::size_t>(q)]->post([&, p, i, q] {
            QueueCheck& check = checks[static_cast<std::size_t>(q)];
            if (check.inside.fetch_add(1) != 0) check.overlapped = true;
            auto& last = check.lastSeen[static_cast<std::size_t>(p)];
            if (last != i - 1) check.outOfOrder = true;
            last = i;
            check.inside.fetch_sub(1);
            remaining.arrive();
          });
        }
      }
    });
  }
  producers.clear();
  waitOrFail(done);
  for (auto& check : checks) {
    EXPECT_FALSE(check.overlapped);
    EXPECT_FALSE(check.outOfOrder);
  }
}

Task<std::optional<int>> hop(SerialQueue& queue, int value) {
  co_await sleepFor(std::chrono::microseconds(value % 200));
  co_return co_await runOn(queue, [&queue, value] { return queue.isCurrent() ? value : -1; });
}

// A task that uses every helper; it counts itself done however it ends.
Task<void> worker(int id, std::vector<std::shared_ptr<SerialQueue>>& queues, Countdown& finished,
                  std::atomic<int>& misplaced) {
  struct Arrive {
    Countdown& countdown;
    ~Arrive() { countdown.arrive(); }
  } arrive{finished};
  auto& queue = *queues[static_cast<std::size_t>(id % kQueues)];
  for (int round = 0; round < 4 && !isCancelled(); ++round) {
    auto value = co_await hop(queue, id + round);
    if (value && *value != id + round) ++misplaced;
    auto timed = co_await withTimeout(std::chrono::microseconds(300), hop(queue, id));
    if (timed && *timed && **timed != id) ++misplaced;
    std::vector<int> items(5);
    std::iota(items.begin(), items.end(), 1);
    auto mapped = co_await boundedConcurrentMap(items, 2, [&](int item) {
      return hop(*queues[static_cast<std::size_t>((id + item) % kQueues)], item);
    });
    for (int item : mapped) {
      if (item < 1 || item > 5) ++misplaced;
    }
  }
}

TEST_F(ProductionStressTest, TasksWithHelpersSurviveRandomCancellation) {
  constexpr int kTasks = 300;
  Countdown finished(kTasks);
  auto done = finished.future();
  std::atomic<int> misplaced{0};
  std::vector<TaskHandle<void>> handles;
  std::mutex handlesMutex;
  std::jthread spawner([&] {
    for (int id = 0; id < kTasks; ++id) {
      Executor& executor = id % 3 == 0 ? static_cast<Executor&>(*queues[static_cast<std::size_t>(id % kQueues)])
                                       : rt.pool();
      auto handle = spawn(executor, worker(id, queues, finished, misplaced));
      std::lock_guard lock(handlesMutex);
      handles.push_back(std::move(handle));
    }
  });
  std::jthread canceller([&] {
    std::mt19937 random(7);
    for (int n = 0; n < kTasks; ++n) {
      std::lock_guard lock(handlesMutex);
      if (handles.empty()) continue;
      handles[random() % handles.size()].cancel();
    }
  });
  spawner.join();
  canceller.join();
  waitOrFail(done);
  EXPECT_EQ(misplaced.load(), 0);
}

TEST_F(ProductionStressTest, SubjectDeliversNothingAfterCancelWhileSendersRace) {
  Subject<int> subject;
  constexpr int kSenders = 3;
  constexpr int kSends = 2000;
  std::atomic<int> lateDeliveries{0};
  std::atomic<int> delivered{0};

  // Each subscriber lives on one queue; it cancels itself there, then must hear nothing more.
  struct Subscriber {
    Subscription subscription;
    bool cancelled = false;  // touched only on its queue
  };
  std::vector<std::shared_ptr<Subscriber>> subscribers;
  for (int i = 0; i < kQueues * 2; ++i) {
    auto subscriber = std::make_shared<Subscriber>();
    SerialQueue& queue = *queues[static_cast<std::size_t>(i % kQueues)];
    subscriber->subscription = subject.subscribe(
        [&, raw = subscriber.get()](int) {
          if (raw->cancelled) ++lateDeliveries;
          ++delivered;
        },
        &queue);
    subscribers.push_back(subscriber);
  }
  auto synchronous = subject.subscribe([&](int value) {
    if (value % 500 == 0) subject.send(-1);  // re-entrant send must not deadlock
  });

  std::vector<std::jthread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&] {
      for (int i = 1; i <= kSends; ++i) subject.send(i);
    });
  }
  std::jthread churn([&] {
    // Cancelling only once deliveries flow, so that a loaded machine, which may start the senders
    // late, still races cancellation against delivery.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (delivered.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    for (std::size_t i = 0; i < subscribers.size(); ++i) {
      auto subscriber = subscribers[i];
      queues[i % kQueues]->post([subscriber] {
        subscriber->subscription.cancel();
        subscriber->cancelled = true;
      });
      auto extra = subject.subscribe([](int) {});
      extra.cancel();
    }
  });
  senders.clear();
  churn.join();
  // Everything posted so far has run once each queue has run one more item.
  Countdown drained(kQueues);
  auto done = drained.future();
  for (auto& queue : queues) queue->post([&] { drained.arrive(); });
  waitOrFail(done);
  EXPECT_EQ(lateDeliveries.load(), 0);
  EXPECT_GT(delivered.load(), 0);
}

TEST(ProductionStressShutdownTest, ShutdownWhileBusyIsClean) {
  for (int run = 0; run < 5; ++run) {
    // Declared before the runtime: its workers still run while it shuts down.
    std::vector<std::shared_ptr<SerialQueue>> queues;
    Countdown unused(0);
    std::atomic<int> misplaced{0};
    ProductionRuntime rt{{.poolThreads = 4}};
    for (int i = 0; i < kQueues; ++i) queues.push_back(rt.makeSerialQueue("q"));
    SerialQueue& queue = *queues.front();
    for (int id = 0; id < 50; ++id) {
      spawn(rt.pool(), worker(id, queues, unused, misplaced));
      queue.postAfter(std::chrono::microseconds(id * 10), [] {});
      rt.pool().post([&rt] { rt.main().post([] {}); });
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace lumora::runtime
