/*
 * Builds the one-line text of a window record: id, quoted title or "none", bounds as the geometry
 * `describe` prints them, then comma-separated flags in fixed order, ending with the Space and a
 * thumbnail mark when present.
 */
#include "tools/engine_steps/record_text.h"

#include "platform/geometry.h"

namespace vitrail::steps {

std::string describeRecord(const CapturedWindow& window) {
  const auto& title = window.title();
  std::string line = "window " + std::to_string(window.id()) + " title: " + (title ? "\"" + *title + "\"" : "none") +
                     " " + lumora::platform::describe(window.bounds());
  if (window.isMinimized()) line += ", minimized";
  if (window.isFullscreen()) line += ", full screen";
  if (window.isOwnerHidden()) line += ", application hidden";
  if (!window.isVisible()) line += ", not on screen";
  if (window.desktopSpace()) line += ", Space " + std::to_string(*window.desktopSpace());
  if (window.preview()) line += ", with thumbnail";
  return line;
}

}  // namespace vitrail::steps
