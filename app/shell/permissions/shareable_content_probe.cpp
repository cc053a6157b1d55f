#include "app/shell/permissions/shareable_content_probe.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/platform.h"
#include "runtime/task_context.h"

namespace lumora::app {
namespace {

// Resumes the awaiting task with the service's answer or with its cancellation, whichever comes
// first.
class ShareableContentAwaiter {
 public:
  bool await_ready() const { return runtime::isCancelled(); }

  bool await_suspend(std::coroutine_handle<> handle) {
    runtime::detail::TaskContext& task = runtime::detail::requireCurrentTask();
    auto resumption = suspension_.begin(handle);
    platform::current().screenCapture().getShareableContent(
        /*excludingDesktopWindows=*/false, /*onScreenWindowsOnly=*/false,
        [resumption, answer = answer_](const std::optional<platform::ShareableContent>& content,
                                       const std::optional<std::string>& error) {
          *answer = content.has_value() && !error.has_value();
          resumption->tryResume(kAnswered);
        });
    // Weak: the callback lives in the awaiting frame, which must not keep its own wake-up alive.
    onStop_.emplace(task.stopToken(), [weakResumption = std::weak_ptr(resumption)] {
      if (auto pending = weakResumption.lock()) pending->tryResume(kCancelled);
    });
    return suspension_.commit(resumption);
  }

  std::optional<bool> await_resume() const {
    if (suspension_.outcome() != kAnswered) return std::nullopt;
    return *answer_;
  }

 private:
  static constexpr int kAnswered = 0;
  static constexpr int kCancelled = 1;

  // Written by the completion, which may run after the awaiting task has moved on.
  std::shared_ptr<bool> answer_ = std::make_shared<bool>(false);
  runtime::detail::Suspension suspension_;
  std::optional<std::stop_callback<std::function<void()>>> onStop_;
};

}  // namespace

runtime::Task<std::optional<bool>> probeShareableContent() { co_return co_await ShareableContentAwaiter{}; }

}  // namespace lumora::app
