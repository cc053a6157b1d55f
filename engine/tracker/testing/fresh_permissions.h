#pragma once

#include "engine/permissions/headless_mode.h"
#include "engine/permissions/screen_recording_answer.h"

namespace vitrail::testing {

// The screen-recording answer and headless mode are process-wide; each simulated desktop starts
// from its own answer.
inline void resetPermissions() {
  ScreenRecordingAnswer::forget();
  setHeadlessMode(false);
}

}  // namespace vitrail::testing
