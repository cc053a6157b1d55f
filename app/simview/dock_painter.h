#pragma once

#include <QPainter>

#include "platform/sim/sim_desktop.h"

namespace lumora::app {

// Paints the Dock as the desktop shows it: the translucent strip, each item's icon at its frame,
// running marks between the icons and the screen edge, badges at the icons' top-right corners,
// the separator and the trash.
void paintDock(QPainter& painter, const platform::sim::DockView& dock);

}  // namespace lumora::app
