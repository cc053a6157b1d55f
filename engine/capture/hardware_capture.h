#pragma once

#include <optional>
#include <vector>

#include "engine/model/capture_options.h"
#include "engine/model/identifiers.h"
#include "platform/image.h"

namespace vitrail {

// Images of the given windows, in their order, from the window server's hardware capture on the
// main connection. None for an empty list, when the platform lacks the call, returns nothing, or
// returns anything that is not an image.
std::optional<std::vector<lumora::platform::Image>> cgsHardwareCaptureWindows(const std::vector<WindowID>& windows,
                                                                              CaptureOptions options);

}  // namespace vitrail
