#pragma once

#include <QImage>
#include <QPainter>

#include "platform/sim/sim_desktop.h"

namespace lumora::app {

// Paints a window at its frame: a soft shadow under it, its picture with rounded corners, its
// title in the title bar and its buttons where the desktop's accessibility places them.
void paintWindow(QPainter& painter, const platform::sim::WindowState& window, const QImage& picture);

}  // namespace lumora::app
