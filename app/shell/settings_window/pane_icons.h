#pragma once

#include <QIcon>

namespace lumora::app {

// The symbols of the settings window's toolbar items.
enum class PaneSymbol {
  gearshape,             // "gearshape": a toothed wheel with a hole
  rectangleOnRectangle,  // "rectangle.on.rectangle": two overlapping rectangles
  dockRectangle,         // "dock.rectangle": a screen with the Dock along its bottom
  lockShield,            // "lock.shield": a padlock on a shield
  macwindow,             // "macwindow": a window with its title bar and buttons
};

// The symbol as a vector icon, sharp at any size: dark grey, in the accent colour for a checked
// item and faded when disabled.
QIcon paneIcon(PaneSymbol symbol);

}  // namespace lumora::app
