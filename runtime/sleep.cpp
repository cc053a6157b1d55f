#include "runtime/sleep.h"

namespace lumora::runtime {

bool SleepFor::await_suspend(std::coroutine_handle<> handle) {
  detail::TaskContext& task = detail::requireCurrentTask();
  auto resumption = suspension_.begin(handle);
  // The timer runs on the task's own executor, so it may resume the task right there.
  WorkItemHandle timer = task.executor().postAfter(
      duration_, [resumption] { resumption->tryResumeHere(kElapsed); });
  // Held weakly: the frame (which owns this callback) must not keep its own wake-up alive.
  onStop_.emplace(task.stopToken(), [weakResumption = std::weak_ptr(resumption),
                                     weakTimer = std::weak_ptr(timer)] {
    auto pending = weakResumption.lock();
    if (!pending || !pending->tryResume(kCancelled)) return;
    if (auto item = weakTimer.lock()) item->cancel();
  });
  return suspension_.commit(resumption);
}

bool SleepFor::await_resume() const { return suspension_.outcome() == kElapsed; }

}  // namespace lumora::runtime
