/*
 * Tracks each spawned task's executor, frame, stop state and waiters, and hands out one-shot
 * Resumption objects that decide which of several wake-up sources resumes a suspended coroutine.
 * Suspension::begin makes a Resumption, and the awaiter passes it to timers, executors or other
 * tasks. commit() then either leaves the coroutine suspended or, if a source claimed it while
 * arming, lets it continue at once. The first claim wins and later ones lose. A Resumption
 * destroyed without resuming abandons its task, which destroys the frame and wakes its waiters. A
 * thread-local records the task being resumed.
 */
#include "runtime/task_context.h"

#include <utility>

namespace lumora::runtime {
namespace detail {
namespace {
thread_local TaskContext* tCurrentTask = nullptr;
std::atomic<std::uint64_t> gFinishCounter{0};
}  // namespace

TaskContext* currentTask() { return tCurrentTask; }

TaskContext& requireCurrentTask() {
  if (tCurrentTask == nullptr) throw std::logic_error("awaited outside a task started by spawn()");
  return *tCurrentTask;
}

CurrentTaskScope::CurrentTaskScope(TaskContext* task) : previous_(tCurrentTask) {
  tCurrentTask = task;
}
CurrentTaskScope::~CurrentTaskScope() { tCurrentTask = previous_; }

TaskContext::TaskContext(Executor& executor, std::coroutine_handle<> frame)
    : executor_(executor), frame_(frame) {}

TaskContext::~TaskContext() {
  if (frame_) frame_.destroy();
}

void TaskContext::linkToParent(std::stop_token parent) {
  parentLink_.emplace(std::move(parent), StopForwarder{stop_});
}

void TaskContext::start() {
  auto first = std::make_shared<Resumption>(shared_from_this(), frame_);
  first->finishArming();
  first->tryResume(0);
}

void TaskContext::rootFinished() { finish(false); }

void TaskContext::abandon() { finish(true); }

void TaskContext::finish(bool abandoned) {
  std::coroutine_handle<> doomed;
  std::vector<std::pair<std::shared_ptr<Resumption>, int>> waiters;
  {
    std::lock_guard lock(mutex_);
    // A second finish, such as an abandon after the root ended, is ignored, so the finish order
    // and waiters are settled once.
    if (finishOrder_ != 0) return;
    // Orders count 1, 2, 3 and so on across all tasks, which leaves 0 to mean unfinished;
    // FirstFinished picks the smallest.
    finishOrder_ = ++gFinishCounter;
    abandoned_ = abandoned;
    if (abandoned) doomed = std::exchange(frame_, {});
    waiters.swap(waiters_);
  }
  // The frame's locals may reach back into this task (handles, stop callbacks): no lock held.
  if (doomed) doomed.destroy();
  for (auto& [waiter, tag] : waiters) waiter->tryResume(tag);
}

bool TaskContext::isFinished() const { return finishOrder() != 0; }

std::uint64_t TaskContext::finishOrder() const {
  std::lock_guard lock(mutex_);
  return finishOrder_;
}

bool TaskContext::addWaiter(std::shared_ptr<Resumption> waiter, int tag) {
  std::lock_guard lock(mutex_);
  if (finishOrder_ != 0) return false;
  waiters_.emplace_back(std::move(waiter), tag);
  return true;
}

std::coroutine_handle<> TaskContext::finishedFrame() const {
  std::lock_guard lock(mutex_);
  if (abandoned_) throw CancellationError();
  return frame_;
}

Resumption::Resumption(std::shared_ptr<TaskContext> task, std::coroutine_handle<> handle)
    : task_(std::move(task)), handle_(handle) {}

Resumption::~Resumption() {
  // No claim ever resumed this coroutine and every owner is gone, so nothing can continue the task
  // and it is abandoned.
  if (!resumed_) task_->abandon();
}

Resumption::Claim Resumption::claim(int tag) {
  int seen = state_.load(std::memory_order_acquire);
  // A negative state means not yet claimed. The first claimant swaps in its non-negative tag, and
  // any claimant after that sees a tag and loses.
  while (seen < 0) {
    if (state_.compare_exchange_weak(seen, tag, std::memory_order_acq_rel)) {
      // A claim made during arming leaves the resuming to commit(), because the coroutine has not
      // yet suspended.
      return seen == kArming ? Claim::kDuringArming : Claim::kAfterArming;
    }
  }
  return Claim::kLost;
}

bool Resumption::tryResume(int tag) {
  const Claim claimed = claim(tag);
  if (claimed == Claim::kAfterArming) {
    task_->executor().post([self = shared_from_this()] { self->resumeNow(); });
  }
  return claimed != Claim::kLost;
}

bool Resumption::tryResumeHere(int tag) {
  const Claim claimed = claim(tag);
  if (claimed == Claim::kAfterArming) resumeNow();
  return claimed != Claim::kLost;
}

bool Resumption::finishArming() {
  int expected = kArming;
  if (state_.compare_exchange_strong(expected, kArmed, std::memory_order_acq_rel)) return true;
  // A claim arrived while arming, and the coroutine continues without suspending, so it is marked
  // resumed to keep the destructor from abandoning the task.
  resumed_ = true;
  return false;
}

int Resumption::winner() const {
  const int state = state_.load(std::memory_order_acquire);
  return state < 0 ? -1 : state;
}

void Resumption::resumeNow() {
  resumed_ = true;
  CurrentTaskScope scope(task_.get());
  handle_.resume();
}

std::shared_ptr<Resumption> Suspension::begin(std::coroutine_handle<> handle) {
  auto resumption =
      std::make_shared<Resumption>(requireCurrentTask().shared_from_this(), handle);
  resumption_ = resumption;
  return resumption;
}

bool Suspension::commit(const std::shared_ptr<Resumption>& resumption) {
  if (resumption->finishArming()) return true;
  early_ = resumption->winner();
  return false;
}

int Suspension::outcome() const {
  // A win during arming is remembered in early_ even after the resumption is gone; otherwise the
  // result is -1 once it has been released.
  if (early_ >= 0) return early_;
  auto resumption = resumption_.lock();
  return resumption ? resumption->winner() : -1;
}

}  // namespace detail

bool isCancelled() {
  const detail::TaskContext* task = detail::currentTask();
  return task != nullptr && task->stopToken().stop_requested();
}

void checkCancellation() {
  if (isCancelled()) throw CancellationError();
}

}  // namespace lumora::runtime
