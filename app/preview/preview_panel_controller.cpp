#include "app/preview/preview_panel_controller.h"

namespace lumora::app {

void PreviewPanelController::showPreview(platform::RunningApplicationPtr app, std::vector<WindowInfo> windows,
                                         std::optional<platform::Rect> anchor) {
  shown_ = Shown{std::move(app), std::move(windows), anchor};
}

void PreviewPanelController::hidePanel() { shown_.reset(); }

bool PreviewPanelController::containsPoint(platform::Point) const { return false; }

}  // namespace lumora::app
