#pragma once

#include <string>

#include "platform/accessibility.h"
#include "platform/geometry.h"
#include "platform/image.h"

namespace lumora::platform::sim {

// Pictures the simulated desktop hands out as captures and icons: deterministic, cheap, and
// recognisable at thumbnail size.

// A window at its size (one pixel per point): a title bar in a colour derived from the window
// number with a darker band standing for the title, over a striped body. A blurry picture keeps
// the colours and loses every detail (a smooth fade from the bar's colour to the body's). Null for
// an empty size.
Image renderWindow(WindowNumber number, Size size, const std::string& title, bool blurry);

// A 64 × 64 application icon coloured from `seed`.
Image renderIcon(const std::string& seed);

// Height of the title bar in a window picture.
inline constexpr int kTitleBarHeight = 28;

}  // namespace lumora::platform::sim
