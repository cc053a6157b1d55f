#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "runtime/runtime.h"

namespace lumora::runtime {

// Real threads. The pool is a fixed set of worker threads; every serial queue drains on it (FIFO,
// one item at a time per queue, like a dispatch queue targeting a concurrent pool); one timer
// thread holds delayed work until it is due. The main executor is driven either by the plain loop
// below (command-line tools) or by a toolkit's event loop through the adapter interface.
//
// Destroying the runtime (from the main thread, never from its own work) stops the timer and the
// workers — work already running finishes first — and drops all pending work unrun; tasks
// suspended on it are destroyed. Serial queues may outlive it; work posted to them is dropped.
class ProductionRuntime final : public Runtime {
 public:
  struct Options {
    // Platform calls may block a worker for seconds (an accessibility call waiting out its
    // messaging timeout on a hung application, several queues doing that at once), so the pool
    // is sized for blocked workers rather than for the core count.
    std::size_t poolThreads = defaultPoolThreads();
  };

  ProductionRuntime();
  explicit ProductionRuntime(Options options);
  // Shuts down (see shutdown()) unless that was done.
  ~ProductionRuntime() override;
  ProductionRuntime(const ProductionRuntime&) = delete;
  ProductionRuntime& operator=(const ProductionRuntime&) = delete;

  MainExecutor& main() override;
  Executor& pool() override;
  std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) override;
  const Clock& clock() const override;
  // Sleeps the calling thread.
  void blockFor(Duration d) override;

  // --- Plain main loop, run on the thread that acts as the main thread ---
  // Runs main work as it becomes ready; each time nothing is ready, the before-waiting observers
  // run, then the loop waits. Returns once quitMainLoop() was called.
  void runMainLoop();
  // As runMainLoop(), but returns after `d` at the latest. True when it returned because of quit.
  bool runMainLoopFor(Duration d);
  // From any thread: the running loop returns after its current item; when no loop runs, the
  // next one returns at once. Each quit ends one run.
  void quitMainLoop();

  // --- For a toolkit event loop (the Qt adapter) ---
  // `wakeUp` is called from any thread when main work becomes ready; the toolkit then schedules
  // processDueMainWork() on its main thread. Calls are coalesced until that call starts.
  void setMainWakeUp(std::function<void()> wakeUp);
  // Runs the main work that was ready when called (work it posts waits for the next wake-up).
  // Returns how many items ran.
  std::size_t processDueMainWork();
  // To be called when the toolkit's loop is about to block (e.g. its dispatcher's aboutToBlock).
  void runBeforeWaitingObservers();

  // What destruction does, ahead of it: stops the timer and the workers (work already running
  // finishes first) and drops all pending work unrun. The runtime may stay installed meanwhile:
  // work posted afterwards is dropped. A program calls it before it takes down what the work uses
  // (the platform), since workers still running would reach for it. Idempotent; main thread only.
  void shutdown();

  std::size_t poolThreads() const;
  // max(16, 4 × hardware threads).
  static std::size_t defaultPoolThreads();

 private:
  struct Core;
  class SystemClock;
  class PoolExecutor;
  class MainLoop;
  class Queue;

  std::shared_ptr<Core> core_;
};

}  // namespace lumora::runtime
