#pragma once

#include <QImage>

namespace lumora::packaging {

// The application's icon at `size` × `size` pixels: the status item's "dock.rectangle" (a screen
// with the Dock along its bottom) in white on a blue tile, with the preview panel standing over the
// Dock's middle icon. Small sizes leave out what would blur: below 32 pixels the panel, below 48
// the windows inside it.
QImage applicationIcon(int size);

}  // namespace lumora::packaging
