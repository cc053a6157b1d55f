#pragma once

#include <memory>
#include <string>

#include "runtime/runtime.h"

namespace lumora::runtime {

// Virtual time for tests and scenario runs. Nothing runs by itself: work runs on the thread that
// calls runUntilIdle() or advanceBy(), one item at a time, in the order (due time, posting order)
// across all executors. Each executor keeps its identity (isCurrent(), label()) while its work
// runs, so code that checks where it runs behaves as in production.
//
// A blocking call (blockFor) made by work behaves as on real threads: the caller's executor waits,
// the others go on. Nested inside the call, the work of the other executors due by the call's end
// runs in time order, the clock stepping to each item's due time, then the clock moves to the end
// of the call (a call that takes no time lets nothing run). A serial executor (main, a serial
// queue) takes no work while an item of its own is on the stack; the pool is concurrent, so its
// other items run while one of them is blocked. Nested work runs outside any task, under its own
// executor's identity, and may block in turn; blocks end innermost first, so a call that blocks
// beyond an enclosing one delays that one's return. A lock held across a blocking call deadlocks
// as soon as the nested work wants it.
//
// The main loop "goes idle" when no work of any executor is due at the current instant. At that
// moment the before-waiting observers of main() run (as main work: main().isCurrent() is true);
// work they post with no delay is due at once, so the loop runs it and goes idle (and calls the
// observers) again. Concretely the observers run:
//   - in runUntilIdle(): after the due work is drained, and again after every round of work the
//     observers themselves caused — at least once per call;
//   - in advanceBy(d): after the work of each instant at which work ran, and once more at the
//     final instant (now + d), even when nothing ran there;
//   - nested in a blocking call: after the work of each instant at which work ran, unless main
//     work is on the stack (the main loop is busy then).
// An observer that posts work every time it runs therefore keeps the loop busy for ever, as it
// would on a real main loop.
class VirtualRuntime final : public Runtime {
 public:
  // Wall clock starts at `start`, the continuous clock at 0.
  explicit VirtualRuntime(WallTime start = defaultStart());
  // Pending work is dropped unrun.
  ~VirtualRuntime() override;
  VirtualRuntime(const VirtualRuntime&) = delete;
  VirtualRuntime& operator=(const VirtualRuntime&) = delete;

  MainExecutor& main() override;
  Executor& pool() override;
  std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) override;
  const Clock& clock() const override;
  // Called by work: runs the other executors' work due by now + d, then moves both clocks to
  // now + d (see above). Called outside any work (by the test driving time): moves the clocks and
  // runs nothing.
  void blockFor(Duration d) override;

  // Runs all work due now (and what it posts with no delay), then the before-waiting observers;
  // repeats until nothing is due. The clock only moves through blockFor() calls made by the work.
  void runUntilIdle();
  // Runs due work in time order up to now + d (ties in posting order); the clock steps to each
  // item's due time. Ends at now + d, or later when work called blockFor() beyond it.
  void advanceBy(Duration d);
  // Continuous time since the start.
  Duration now() const;
  // True when work (not cancelled) is waiting, due or not.
  bool hasPendingWork() const;

  // 2025-03-01T09:15:00Z.
  static WallTime defaultStart();

 private:
  struct Core;
  template <class Base>
  class ExecutorBase;
  class VirtualClock;
  class VirtualPool;
  class VirtualMain;
  class VirtualSerialQueue;

  // Drains the work due now, then the observers, until nothing is due.
  void settle();
  // Runs the work due by `target` that may run now, stepping the clock to each due time.
  void runThrough(Duration target);

  std::shared_ptr<Core> core_;
  std::unique_ptr<VirtualMain> main_;
  std::unique_ptr<VirtualPool> pool_;
};

}  // namespace lumora::runtime
