#pragma once

#include <string>

#include "engine/model/captured_window.h"

namespace vitrail::steps {

// One window record on one line:
//   window 101 title: "Editor — Notes" (120, 80, 900, 640), minimized, Space 1
// An absent title reads `title: none`, apart from an empty one (`title: ""`).
std::string describeRecord(const CapturedWindow& window);

}  // namespace vitrail::steps
