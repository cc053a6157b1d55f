/*
 * Answers where a window sits by asking the window server afresh on each call. A failed query and
 * an empty answer both read as none.
 */
#include "engine/discovery/window_placement.h"

#include <vector>

#include "engine/enumeration/window_server_queries.h"
#include "platform/platform.h"

namespace vitrail {

std::optional<DisplayID> owningDisplayID(const lumora::platform::Rect& bounds) {
  const auto displays = lumora::platform::current().windowServer().displaysWithRect(bounds, 1);
  if (!displays || displays->empty()) return std::nullopt;
  return displays->front();
}

std::optional<SpaceID> desktopSpace(WindowID windowID) {
  // Only the first listed Space is kept, however many the window is on.
  const std::vector<SpaceID> spaces = window_number::spaces(windowID);
  if (spaces.empty()) return std::nullopt;
  return spaces.front();
}

}  // namespace vitrail
