#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/geometry.h"
#include "platform/image.h"

namespace lumora::app {

// One button of the Stage Manager strip: its group's windows as miniatures, and the group's
// application.
struct StageButtonContent {
  platform::Rect frame{};  // top-left global coordinates
  std::vector<QImage> windows{};  // front to back
  std::string bundleID{};
  std::string applicationName{};
  platform::Image ownIcon{};
};

// Paints each button: up to three miniatures stacked, the front one lowest, with the
// application's icon over its corner.
void paintStageStrip(QPainter& painter, const std::vector<StageButtonContent>& buttons);

}  // namespace lumora::app
