#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/model/identifiers.h"
#include "platform/geometry.h"

namespace vitrail {

// One row of the window server's window list, reduced to what the engine uses.
struct CGWindowDescriptor {
  WindowID windowID = 0;
  std::optional<std::string> title{};
  lumora::platform::Rect bounds{};
  Pid ownerPID = 0;
  std::int64_t layer = 0;
  double alpha = 0;
  bool isOnScreen = false;

  friend bool operator==(const CGWindowDescriptor&, const CGWindowDescriptor&) = default;
};

}  // namespace vitrail
