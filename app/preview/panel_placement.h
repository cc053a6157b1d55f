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
// each edge (at least 4 points).
std::pair<DockEdge, double> dockEdge(const platform::Screen& screen);

// Where the panel goes: next to an anchor (top-left global coordinates, a Stage Manager group) or
// next to the Dock icon (its frame in top-left coordinates, none when it cannot be read). Answers
// the panel's bottom-left origin; the panel is kept 8 points inside the primary screen. A panel
// too large for the screen keeps its left or bottom edge on screen.
platform::Point panelOrigin(const platform::Screen& primary, platform::Size panel, const std::optional<platform::Rect>& anchor,
                            const std::optional<platform::Rect>& dockIcon);

// The window ids joined with their minimized and active marks and integer frames, so that a
// refresh changing only titles, Spaces or images is recognised as no change.
std::string panelSignature(const std::vector<WindowInfo>& windows);

// Keeps cards where they are across refreshes: the windows of `order` first, in that order
// (gone ones dropped), then new windows in the fresh list's order; `order` becomes the new
// order. A repeated id keeps its first record.
std::vector<WindowInfo> applyStableOrder(std::vector<std::uint32_t>& order, const std::vector<WindowInfo>& windows);

}  // namespace lumora::app
