#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/preview/window_info.h"
#include "platform/geometry.h"
#include "platform/workspace.h"

namespace lumora::app {

// Shows, refreshes and hides the preview panel of one application. This first form keeps what it
// was asked to show (the application, its windows, the anchor) so that the hover pipeline can be
// driven and observed end to end; the panel window and its cards build on it.
class PreviewPanelController {
 public:
  struct Shown {
    platform::RunningApplicationPtr app;
    std::vector<WindowInfo> windows;
    std::optional<platform::Rect> anchor;  // top-left global coordinates; none: the Dock icon
  };

  // Called synchronously when the user picks a window in the panel.
  std::function<void()> onWindowSelected;

  void showPreview(platform::RunningApplicationPtr app, std::vector<WindowInfo> windows,
                   std::optional<platform::Rect> anchor);
  void hidePanel();
  // Whether a top-left global point lies over the visible panel.
  bool containsPoint(platform::Point topLeft) const;

  const std::optional<Shown>& shown() const { return shown_; }

 private:
  std::optional<Shown> shown_;
};

}  // namespace lumora::app
