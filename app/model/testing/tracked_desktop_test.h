#pragma once

#include <memory>
#include <vector>

#include "app/model/window_info.h"
#include "engine/actions/testing/run_task.h"
#include "engine/facade/vitrail.h"
#include "engine/permissions/screen_recording_answer.h"
#include "platform/platform.h"
#include "platform/sim/sim_test_support.h"

namespace lumora::app::testing {

// A fresh simulated desktop on virtual time, installed as the platform, and an engine of the
// test's own tracking it without capturing images.
class TrackedDesktopTest : public platform::sim::SimDesktopTest {
 protected:
  TrackedDesktopTest() {
    vitrail::ScreenRecordingAnswer::forget();
    engine->setHeadless(true);
    engine->beginTracking();
    settle();
  }
  // Tasks still running hold the tracker: they finish before the desktop and runtime go.
  ~TrackedDesktopTest() override {
    engine->endTracking();
    runtime.runUntilIdle();
    engine->setHeadless(false);
  }

  // Long enough for every debounce and tracking pass the last change started.
  void settle() { runtime.advanceBy(runtime::seconds(2)); }
  platform::RunningApplicationPtr application(platform::Pid pid) { return desktop.workspace().runningApplication(pid); }
  std::vector<WindowInfo> load(platform::Pid pid) {
    return vitrail::testing::runTask(runtime, loadWindows(*engine, application(pid)));
  }

  platform::ScopedPlatform platformScope{desktop};
  std::shared_ptr<vitrail::Vitrail> engine = vitrail::Vitrail::create();
};

}  // namespace lumora::app::testing
