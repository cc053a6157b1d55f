/*
 * Formats a captured window as one line: its id, its quoted title (empty when it has none) and its
 * bounds. A suffix follows for each flag that holds, in a fixed order.
 */
#include "tools/vitrail-demo/record_text.h"

#include "platform/geometry.h"

namespace vitrail::demo {

std::string describeRecord(const CapturedWindow& window) {
  std::string line = "window " + std::to_string(window.id()) + " \"" + window.title().value_or("") + "\" " +
                     lumora::platform::describe(window.bounds());
  if (window.isMinimized()) line += ", minimized";
  if (window.isFullscreen()) line += ", full screen";
  if (window.isOwnerHidden()) line += ", application hidden";
  if (!window.isVisible()) line += ", not on screen";
  // The test is on presence, so Space 0 is still printed.
  if (window.desktopSpace()) line += ", Space " + std::to_string(*window.desktopSpace());
  if (window.preview()) line += ", with thumbnail";
  return line;
}

}  // namespace vitrail::demo
