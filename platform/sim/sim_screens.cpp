/*
 * Builds the toolkit's screen list from the world's displays, turning each frame from top-left
 * into bottom-left coordinates using the primary display's height. Each visible frame loses the
 * menu bar, and the first display also loses the Dock's area while a Dock process runs.
 */
#include "platform/sim/sim_screens.h"

#include "platform/sim/world.h"

namespace lumora::platform::sim {
namespace {

// The part of a display (top-left coordinates) below the menu bar and outside the Dock.
Rect visibleTopLeft(const Rect& frame, bool hasDock, const DockSpec& dock) {
  // The menu bar is cut from the top. Because y grows downward here, a bottom Dock only shrinks
  // the height, a left Dock moves the origin right by dock.size and narrows the frame by the same
  // amount, and a right Dock only narrows it.
  Rect v{{frame.minX(), frame.minY() + kMenuBarHeight}, {frame.size.width, frame.size.height - kMenuBarHeight}};
  if (!hasDock) return v;
  switch (dock.edge) {
    case DockEdge::bottom: v.size.height -= dock.size; break;
    case DockEdge::left:
      v.origin.x += dock.size;
      v.size.width -= dock.size;
      break;
    case DockEdge::right: v.size.width -= dock.size; break;
  }
  return v;
}

}  // namespace

std::vector<Screen> SimScreens::screens() {
  return world_->read([](const WorldState& s) {
    // Every display is flipped against the primary's height, so all screens share one bottom-left
    // global space.
    const double height = s.primary().spec.frame.size.height;
    // The Dock counts only while a process with its bundle id exists.
    const bool dockRuns = s.pidForBundle(kBundleDock).has_value();
    std::vector<Screen> result;
    for (std::size_t i = 0; i < s.displays.size(); ++i) {
      const DisplaySpec& d = s.displays[i].spec;
      const Rect visible = visibleTopLeft(d.frame, i == 0 && dockRuns, s.dock);
      result.push_back({d.id, flipped(d.frame, height), flipped(visible, height), d.backingScaleFactor});
    }
    return result;
  });
}

std::optional<Screen> SimScreens::mainScreen() {
  auto all = screens();
  // An empty display list gives no main screen; otherwise the main screen is the first entry.
  if (all.empty()) return std::nullopt;
  return all.front();
}

}  // namespace lumora::platform::sim
