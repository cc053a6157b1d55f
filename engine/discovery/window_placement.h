#pragma once

#include <optional>

#include "engine/model/identifiers.h"
#include "platform/geometry.h"

namespace vitrail {

// Where a window is, as its record states it.

// The first display that intersects `bounds`; none when the window server does not say.
std::optional<DisplayID> owningDisplayID(const lumora::platform::Rect& bounds);

// The first Space the window server lists for the window; none when it lists none.
std::optional<SpaceID> desktopSpace(WindowID windowID);

}  // namespace vitrail
