// Costs of the production runtime's building blocks on real threads.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <vector>

#include "runtime/production_runtime.h"
#include "runtime/spawn.h"
#include "runtime/subject.h"

namespace lumora::runtime {
namespace {

// One item posted to a serial queue from another thread, measured until it has run there.
void BM_SerialQueuePostAndRunLatency(benchmark::State& state) {
  ProductionRuntime rt;
  auto queue = rt.makeSerialQueue("bench");
  std::atomic<bool> ran{false};
  for (auto _ : state) {
    ran.store(false, std::memory_order_relaxed);
    queue->post([&ran] {
      ran.store(true, std::memory_order_release);
      ran.notify_one();
    });
    ran.wait(false, std::memory_order_acquire);
  }
}
BENCHMARK(BM_SerialQueuePostAndRunLatency)->UseRealTime();

// Many items posted back to back, measured until the last one has run: the per-item cost when the
// queue stays busy.
void BM_SerialQueueThroughput(benchmark::State& state) {
  ProductionRuntime rt;
  auto queue = rt.makeSerialQueue("bench");
  const auto batch = state.range(0);
  for (auto _ : state) {
    std::promise<void> done;
    for (int64_t i = 1; i < batch; ++i) queue->post([] {});
    queue->post([&done] { done.set_value(); });
    done.get_future().wait();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SerialQueueThroughput)->Arg(1000)->UseRealTime();

Task<int> one() { co_return 1; }

// A task on the pool spawns a child task on the pool and awaits its value.
void BM_TaskSpawnAndAwait(benchmark::State& state) {
  ProductionRuntime rt;
  std::promise<void> done;
  auto driver = spawn(rt.pool(), asTask([&]() -> Task<void> {
                        int sum = 0;
                        for (auto _ : state) sum += co_await spawn(rt.pool(), one()).value();
                        benchmark::DoNotOptimize(sum);
                        done.set_value();
                      }));
  done.get_future().wait();
}
BENCHMARK(BM_TaskSpawnAndAwait)->UseRealTime();

// Synchronous delivery to state.range(0) subscribers.
void BM_SubjectSend(benchmark::State& state) {
  Subject<int> subject;
  std::vector<Subscription> subscriptions;
  int64_t received = 0;
  for (int64_t i = 0; i < state.range(0); ++i) {
    subscriptions.push_back(subject.subscribe([&received](int v) { received += v; }));
  }
  for (auto _ : state) subject.send(1);
  benchmark::DoNotOptimize(received);
}
BENCHMARK(BM_SubjectSend)->Arg(1)->Arg(10);

// Delivery posted to a serial queue for each of state.range(0) subscribers, measured until all
// deliveries of one send have run.
void BM_SubjectSendToQueue(benchmark::State& state) {
  ProductionRuntime rt;
  auto queue = rt.makeSerialQueue("bench");
  Subject<int> subject;
  std::vector<Subscription> subscriptions;
  std::atomic<int64_t> received{0};
  const int64_t subscribers = state.range(0);
  for (int64_t i = 0; i < subscribers; ++i) {
    subscriptions.push_back(subject.subscribe(
        [&received](int) {
          received.fetch_add(1, std::memory_order_release);
          received.notify_one();
        },
        queue.get()));
  }
  int64_t expected = 0;
  for (auto _ : state) {
    subject.send(1);
    expected += subscribers;
    for (int64_t seen = received.load(std::memory_order_acquire); seen < expected;
         seen = received.load(std::memory_order_acquire)) {
      received.wait(seen, std::memory_order_acquire);
    }
  }
}
BENCHMARK(BM_SubjectSendToQueue)->Arg(1)->Arg(10)->UseRealTime();

}  // namespace
}  // namespace lumora::runtime

BENCHMARK_MAIN();
