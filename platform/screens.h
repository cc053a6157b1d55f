#pragma once

#include <vector>

#include "platform/geometry.h"
#include "platform/window_server.h"

namespace lumora::platform {

// A screen in bottom-left global coordinates (y upwards), as the application toolkit reports it.
struct Screen {
  DisplayID displayID = 0;
  Rect frame;
  Rect visibleFrame;  // without the menu bar and the Dock
  double backingScaleFactor = 1.0;
  friend bool operator==(const Screen&, const Screen&) = default;
};

class Screens {
 public:
  virtual ~Screens() = default;
  virtual std::vector<Screen> screens() = 0;  // the primary screen first
  virtual std::optional<Screen> mainScreen() = 0;  // the screen with the key window, else the first
};

}  // namespace lumora::platform
