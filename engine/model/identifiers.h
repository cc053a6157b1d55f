#pragma once

#include <cstdint>

#include "platform/accessibility.h"
#include "platform/window_server.h"

namespace vitrail {

// Process ids are signed 32-bit; window ids are the window server's unsigned 32-bit window
// numbers; Space ids are 64-bit.
using Pid = lumora::platform::Pid;
using WindowID = lumora::platform::WindowNumber;
using SpaceID = std::int64_t;
using DisplayID = lumora::platform::DisplayID;

}  // namespace vitrail
