#include "engine/permissions/screen_recording_answer.h"

#include <atomic>

#include "engine/permissions/headless_mode.h"
#include "platform/platform.h"

namespace vitrail {
namespace {

enum Answer : int { unknown = -1, denied = 0, granted = 1 };

std::atomic<int> gAnswer{unknown};

bool computeAnswer() {
  if (headlessMode()) return false;
  return lumora::platform::current().windowServer().preflightScreenCaptureAccess();
}

}  // namespace

bool ScreenRecordingAnswer::cached() {
  int answer = gAnswer.load(std::memory_order_acquire);
  if (answer != unknown) return answer == granted;
  // The platform is asked outside any lock; when two threads ask at once the first answer to land
  // wins, and a refresh that landed meanwhile is kept.
  const int computed = computeAnswer() ? granted : denied;
  if (gAnswer.compare_exchange_strong(answer, computed, std::memory_order_acq_rel)) return computed == granted;
  return answer == granted;
}

void ScreenRecordingAnswer::store(bool isGranted) {
  gAnswer.store(isGranted ? granted : denied, std::memory_order_release);
}

void ScreenRecordingAnswer::forget() { gAnswer.store(unknown, std::memory_order_release); }

}  // namespace vitrail
