#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QImage>

#include "platform/geometry.h"

namespace lumora::app {

// What the application draws of its own on the simulated desktop: the desktop does not know how
// its windows and status item look, only where they are.

struct OwnWindowPicture {
  platform::Rect frameTopLeft;
  QImage image;  // drawn stretched to the frame
  double alpha = 1.0;  // the whole window's opacity, its shadow's included
  bool hasShadow = false;  // the system's drop shadow under the window's opaque parts
};

struct StatusItemPicture {
  platform::Rect frameTopLeft;
  QImage icon;  // drawn centred in the frame, scaled down to fit
  bool highlighted = false;  // the item's menu is open
};

// Own windows front to back, as the window list orders them.
using OwnWindowsProvider = std::function<std::vector<OwnWindowPicture>()>;
using StatusItemProvider = std::function<std::optional<StatusItemPicture>()>;

}  // namespace lumora::app
