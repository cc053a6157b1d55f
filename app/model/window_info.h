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

namespace vitrail {
class Vitrail;
}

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

// The application's windows front to back as the window server stacks them, those it does not list
// last (possibly none). Asks the engine for fresh previews without waiting for them. Leaves out
// minimized windows when the user defaults' "showMinimizedWindows" holds false. The engine must
// outlive the awaiting. Main thread only.
runtime::Task<std::vector<WindowInfo>> loadWindows(vitrail::Vitrail& engine, platform::RunningApplicationPtr app);

// The windows of one Stage Manager group in the group's order, of the application that owns its
// first window; windows that application's list lacks are left out. Both absent when nothing
// resolves.
runtime::Task<std::pair<platform::RunningApplicationPtr, std::vector<WindowInfo>>> loadStageGroupWindows(
    vitrail::Vitrail& engine, std::vector<std::uint32_t> windowIDs);

}  // namespace lumora::app
