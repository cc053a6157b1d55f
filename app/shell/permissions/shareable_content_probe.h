#pragma once

#include <optional>

#include "runtime/task.h"

namespace lumora::app {

// Asks the screen-capture service for every window it may share (desktop windows included, not
// only those on screen). True when the service answered with content and no error — the proof that
// screen recording is allowed once the user has been asked; false on any error. None when the
// awaiting task was cancelled first; the service's late answer is then dropped.
runtime::Task<std::optional<bool>> probeShareableContent();

}  // namespace lumora::app
