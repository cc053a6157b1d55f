#pragma once

#include <string_view>
#include <variant>

#include "platform/geometry.h"

namespace vitrail {

// Where the overlay's window sits on its screen.
struct OverlayAnchor {
  enum class Horizontal { leading, center, trailing };
  enum class Vertical { top, center, bottom };

  // Centred, raised by `offset` points.
  struct AboveCenter {
    double offset = 0;
  };
  // At (x, y) from the screen's origin.
  struct Origin {
    double x = 0;
    double y = 0;
  };
  // Against an edge or centred on each axis, `padding` points in from the edges it touches.
  struct Aligned {
    Horizontal horizontal = Horizontal::center;
    Vertical vertical = Vertical::center;
    double padding = 0;
  };
  // Exactly this rectangle, in absolute screen coordinates; its size replaces the content's.
  struct Frame {
    lumora::platform::Rect rect;
  };
  struct Center {};

  std::variant<AboveCenter, Origin, Aligned, Frame, Center> placement = Center{};

  // The window's frame for content of `size` on a screen whose full frame is `screen` (screen
  // coordinates, y upwards). Not clamped to the screen.
  lumora::platform::Rect frame(lumora::platform::Size size, const lumora::platform::Rect& screen) const;
  std::string_view caseName() const;
};

// When the overlay shows, by the screen's lock state.
enum class OverlayVisibility { always, lockScreenOnly, unlockedOnly };

std::string_view name(OverlayVisibility visibility);

}  // namespace vitrail
