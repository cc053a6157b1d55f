#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/captured_window.h"
#include "platform/geometry.h"
#include "platform/workspace.h"
#include "runtime/task.h"

namespace lumora::app {

// One window as the preview panel shows it: the engine's record with its Space marks and whether
// it is the application's frontmost window.
struct WindowInfo {
  std::uint32_t id = 0;
  std::string title;
  platform::Rect frame;  // top-left global coordinates
  bool isMinimized = false;
  bool isOnAnotherSpace = false;
  std::vector<std::uint64_t> spaces;
  bool isActive = false;
  platform::Pid pid = 0;
  std::optional<vitrail::CapturedWindow> capturedWindow;
};

// The application's windows in display order (possibly none).
runtime::Task<std::vector<WindowInfo>> loadWindows(platform::RunningApplicationPtr app);

// The windows of one Stage Manager group and their application; both absent when nothing resolves.
runtime::Task<std::pair<platform::RunningApplicationPtr, std::vector<WindowInfo>>> loadStageGroupWindows(
    std::vector<std::uint32_t> windowIDs);

}  // namespace lumora::app
