#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/value.h"
#include "platform/window_server.h"

namespace lumora::platform {

// What the window-list call needs to know of one window to decide whether an option set selects it.
struct WindowListEntry {
  WindowNumber number = 0;
  bool isOnScreen = false;
  std::int32_t layer = 0;
};

// The positions (in `frontToBack`) of the entries the window-list options select relative to
// `relativeTo`, front to back: everything, on-screen windows only, those above or below the
// relative window, the relative window alone or with them, desktop elements (negative layers)
// left out on request.
std::vector<std::size_t> selectWindowList(const std::vector<WindowListEntry>& frontToBack, std::uint32_t options,
                                          WindowNumber relativeTo);

// One row of the window list as the window server hands it over. The title stands in the row only
// when the caller may read titles (screen recording); the on-screen key only for windows on screen.
struct WindowListRow {
  WindowNumber number = 0;
  Pid ownerPID = 0;
  std::string ownerName;
  std::int32_t layer = 0;
  double alpha = 1.0;
  Rect bounds;  // top-left global coordinates
  std::optional<std::string> title;
  bool isOnScreen = false;
};
Dictionary windowListRow(const WindowListRow& row);

// CGWindowLevelForKey's answers.
std::int32_t standardWindowLevel(WindowLevelKey key);

}  // namespace lumora::platform
