#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/window_info.h"
#include "platform/geometry.h"
#include "platform/screens.h"

namespace lumora::app {

// The screen edge that holds the Dock.
enum class DockEdge { bottom, left, right };

// The Dock's edge of a screen and its thickness, read from how far the visible frame stays off
// each of the screen's edges (at least 4 points).
std::pair<DockEdge, double> dockEdge(const platform::Screen& screen);

// Of an application's Dock icons (several on a taskbar that shows each window as a button of its
// own), the one the panel stands beside: the one under `pointer`, else the one nearest to where the
// panel stood beside last (`last`), else the first. All in top-left global coordinates.
std::optional<platform::Rect> chooseDockIcon(const std::vector<platform::Rect>& icons, platform::Point pointer,
                                             const std::optional<platform::Rect>& last);

// The screen the panel opens on: the one holding the middle of `target` (the anchor or the Dock
// icon, top-left global coordinates), else the primary screen, the first of `screens` (not empty).
const platform::Screen& panelScreen(const std::vector<platform::Screen>& screens,
                                    const std::optional<platform::Rect>& target);

// Where the panel goes on `screen`: next to an anchor (top-left global coordinates, a Stage Manager
// group) or next to the Dock icon (its frame in top-left coordinates, none when it cannot be read)
// on the screen's Dock edge. Answers the panel's bottom-left origin (the primary screen's height
// converts between the two); the panel is kept 8 points inside the screen. A panel too large for
// the screen keeps its left or bottom edge on it.
platform::Point panelOrigin(const platform::Screen& screen, double primaryHeight, platform::Size panel,
                            const std::optional<platform::Rect>& anchor, const std::optional<platform::Rect>& dockIcon);

// The window ids joined with their minimized and active marks and integer frames, so that a
// refresh changing only titles, Spaces or images is recognised as no change.
std::string panelSignature(const std::vector<WindowInfo>& windows);

// Keeps cards where they are across refreshes: the windows of `order` first, in that order
// (gone ones dropped), then new windows in the fresh list's order; `order` becomes the new
// order. A repeated id keeps its first record.
std::vector<WindowInfo> applyStableOrder(std::vector<std::uint32_t>& order, const std::vector<WindowInfo>& windows);

}  // namespace lumora::app
