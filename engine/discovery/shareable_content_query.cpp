#include "engine/discovery/shareable_content_query.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "runtime/task_context.h"

namespace vitrail {
namespace {

using lumora::platform::ShareableContent;

// Bridges the service's completion into the awaiting task: whichever comes first, the answer or
// the task's cancellation, resumes it.
class ShareableContentQuery {
 public:
  bool await_ready() const { return lumora::runtime::isCancelled(); }

  bool await_suspend(std::coroutine_handle<> handle) {
    lumora::runtime::detail::TaskContext& task = lumora::runtime::detail::requireCurrentTask();
    auto resumption = suspension_.begin(handle);
    lumora::platform::current().screenCapture().getShareableContent(
        /*excludingDesktopWindows=*/true, /*onScreenWindowsOnly=*/true,
        [resumption, answer = answer_](std::optional<ShareableContent> content, const std::optional<std::string>&) {
          *answer = std::move(content);
          resumption->tryResume(kAnswered);
        });
    // Weak: the callback lives in the awaiting frame, which must not keep its own wake-up alive.
    onStop_.emplace(task.stopToken(), [weakResumption = std::weak_ptr(resumption)] {
      if (auto pending = weakResumption.lock()) pending->tryResume(kCancelled);
    });
    return suspension_.commit(resumption);
  }

  std::optional<ShareableContent> await_resume() {
    if (suspension_.outcome() != kAnswered) return std::nullopt;
    return std::move(*answer_);
  }

 private:
  static constexpr int kAnswered = 0;
  static constexpr int kCancelled = 1;

  // Written by the completion, which may run after the awaiting task has moved on.
  std::shared_ptr<std::optional<ShareableContent>> answer_ = std::make_shared<std::optional<ShareableContent>>();
  lumora::runtime::detail::Suspension suspension_;
  std::optional<std::stop_callback<std::function<void()>>> onStop_;
};

}  // namespace

lumora::runtime::Task<std::optional<ShareableContent>> fetchShareableContent() {
  co_return co_await ShareableContentQuery{};
}

}  // namespace vitrail
