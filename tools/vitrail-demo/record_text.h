#pragma once

#include <string>

#include "engine/model/captured_window.h"

namespace vitrail::demo {

// One window record on one line: window 101 "Editor — Notes" (120, 80, 900 × 640), minimized, ...
std::string describeRecord(const CapturedWindow& window);

}  // namespace vitrail::demo
