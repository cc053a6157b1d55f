#pragma once

#include <QColor>

namespace lumora::app::stepcolors {

// The walkthrough's symbol colours.
inline const QColor kAccent{0x0a, 0x84, 0xff};
inline const QColor kGranted{0x30, 0xb0, 0x50};
inline const QColor kRecord{0xff, 0x3b, 0x30};

}  // namespace lumora::app::stepcolors
