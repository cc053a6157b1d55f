#pragma once

#include <optional>
#include <vector>

#include "platform/accessibility.h"
#include "platform/geometry.h"

namespace lumora::app {

// Finds the Stage Manager group under a point: the strip at the left edge of the screen shows each
// group as a button of the window manager's process that lists its windows. Stateless; every call
// asks accessibility afresh.
namespace StageManagerHoverDetector {

struct Group {
  platform::Rect frame;  // top-left global coordinates
  std::vector<platform::WindowNumber> windowIDs;  // in the order the strip lists them
  friend bool operator==(const Group&, const Group&) = default;
};

// Whether Stage Manager is on: the window manager's preference "GloballyEnabled" holds a boolean
// true (anything else, or nothing, is off).
bool isStageManagerEnabled();

// The group whose strip button lies under `topLeft` (top-left global coordinates); none when the
// element there is anything else or lacks its window list or geometry.
std::optional<Group> groupAtPoint(platform::Point topLeft);

}  // namespace StageManagerHoverDetector

}  // namespace lumora::app
