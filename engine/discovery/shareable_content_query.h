#pragma once

#include <optional>

#include "platform/screen_capture.h"
#include "runtime/task.h"

namespace vitrail {

// The screen-capture service's on-screen windows without desktop elements, with their owning
// applications. None when the service answers with an error, and at once when the task is
// cancelled: the service's late answer is then dropped, so a time limit around the query ends
// when it says, whether or not the service ever answers.
lumora::runtime::Task<std::optional<lumora::platform::ShareableContent>> fetchShareableContent();

}  // namespace vitrail
