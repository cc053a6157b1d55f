#pragma once

#include <cstdint>
#include <functional>

#include "app/model/window_info.h"
#include "app/preview/window_action.h"
#include "platform/image.h"
#include "runtime/task.h"

namespace lumora::app {

// What the panel's cards report to the panel's owner; each may be left empty.
struct PanelCallbacks {
  std::function<void(const WindowInfo&)> onSelect;
  std::function<void(WindowAction, const WindowInfo&)> onAction;
  std::function<void(bool hovering, const WindowInfo&)> onCardHover;
};

// Where a card's image comes from: the thumbnail generator's load and its distortion filter.
struct ThumbnailSource {
  std::function<runtime::Task<platform::Image>(WindowInfo)> load;
  std::function<platform::Image(platform::Image, std::uint32_t windowID)> filter;
};

}  // namespace lumora::app
