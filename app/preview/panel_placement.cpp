/*
 * Decides where the preview panel goes and when its card list has changed. The Dock's side and
 * thickness come from the gap between a screen's full and visible frames. The panel sits beside an
 * anchor rect or against the Dock, centred on the chosen icon and clamped inside the screen, with
 * top-left rects flipped against the primary screen's height. A text signature detects window
 * changes, and applyStableOrder keeps cards from reshuffling between refreshes.
 */
#include "app/preview/panel_placement.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace lumora::app {
namespace {

constexpr double kScreenInset = 8;
constexpr double kPanelGap = 12;
constexpr double kEdgeSlack = 4;

// The lower bound wins when the range is empty, so a panel larger than the screen keeps its
// left (or bottom) edge on screen.
double clampToRange(double value, double low, double high) { return std::max(low, std::min(high, value)); }

// Truncates toward zero, so 300.9 and 300.2 both read as 300.
std::string integerText(double value) { return std::to_string(static_cast<long long>(value)); }

}  // namespace

std::pair<DockEdge, double> dockEdge(const platform::Screen& screen) {
  const platform::Rect& frame = screen.frame;
  const platform::Rect& visible = screen.visibleFrame;
  const double left = visible.minX() - frame.minX();
  const double right = frame.maxX() - visible.maxX();
  // Left is tested before right; when neither side margin exceeds 4 points the Dock counts as at
  // the bottom, and a bottom gap of 4 or less still yields 4.
  if (left > kEdgeSlack) return {DockEdge::left, std::max(kEdgeSlack, left)};
  if (right > kEdgeSlack) return {DockEdge::right, std::max(kEdgeSlack, right)};
  return {DockEdge::bottom, std::max(kEdgeSlack, visible.minY() - frame.minY())};
}

// The icon under the pointer wins, then the one whose centre is nearest the last chosen icon (the
// first of equals), then the first icon.
std::optional<platform::Rect> chooseDockIcon(const std::vector<platform::Rect>& icons, platform::Point pointer,
                                             const std::optional<platform::Rect>& last) {
  if (icons.empty()) return std::nullopt;
  const auto under = std::find_if(icons.begin(), icons.end(), [&](const platform::Rect& icon) { return icon.contains(pointer); });
  if (under != icons.end()) return *under;
  if (!last) return icons.front();
  const auto distance = [&](const platform::Rect& icon) {
    return std::hypot(icon.midX() - last->midX(), icon.midY() - last->midY());
  };
  return *std::min_element(icons.begin(), icons.end(),
                           [&](const platform::Rect& a, const platform::Rect& b) { return distance(a) < distance(b); });
}

const platform::Screen& panelScreen(const std::vector<platform::Screen>& screens,
                                    const std::optional<platform::Rect>& target) {
  if (target) {
    // The first screen's height serves as the primary height, so the list must not be empty.
    const platform::Point middle = platform::flipped(platform::Point{target->midX(), target->midY()},
                                                     screens.front().frame.size.height);
    for (const platform::Screen& screen : screens) {
      if (screen.frame.contains(middle)) return screen;
    }
  }
  return screens.front();
}

platform::Point panelOrigin(const platform::Screen& screen, double primaryHeight, platform::Size panel,
                            const std::optional<platform::Rect>& anchor, const std::optional<platform::Rect>& dockIcon) {
  const platform::Rect& s = screen.frame;
  const double pw = panel.width;
  const double ph = panel.height;
  const double minX = s.minX() + kScreenInset;
  const double minY = s.minY() + kScreenInset;
  const double maxX = s.maxX() - pw - kScreenInset;
  const double maxY = s.maxY() - ph - kScreenInset;
  if (anchor) {
    // 12 points right of the anchor, vertically centred on its middle after flipping it out of
    // top-left coordinates.
    return {clampToRange(anchor->maxX() + kPanelGap, minX, maxX),
            clampToRange((primaryHeight - anchor->midY()) - ph / 2, minY, maxY)};
  }
  const auto [edge, thickness] = dockEdge(screen);
  if (edge == DockEdge::bottom) {
    const double cx = dockIcon ? dockIcon->midX() : s.midX();
    // An icon at midX 700 and a 224-wide panel give x = 588 before clamping; y sits 12 points
    // above the Dock.
    return {clampToRange(cx - pw / 2, minX, maxX), s.minY() + thickness + kPanelGap};
  }
  const double cy = dockIcon ? primaryHeight - dockIcon->midY() : s.midY();
  const double y = clampToRange(cy - ph / 2, minY, maxY);
  if (edge == DockEdge::left) return {s.minX() + thickness + kPanelGap, y};
  return {s.maxX() - thickness - pw - kPanelGap, y};
}

std::string panelSignature(const std::vector<WindowInfo>& windows) {
  std::string signature;
  for (const WindowInfo& w : windows) {
    if (!signature.empty()) signature += '|';
    // One window reads like "7:0:1:300,200,600,400"; the list order is part of the signature.
    signature += std::to_string(w.id) + ':' + (w.isMinimized ? '1' : '0') + ':' + (w.isActive ? '1' : '0') + ':' +
                 integerText(w.frame.minX()) + ',' + integerText(w.frame.minY()) + ',' +
                 integerText(w.frame.size.width) + ',' + integerText(w.frame.size.height);
  }
  return signature;
}

// Ids from the previous order keep their places, ids no longer present drop out, new windows
// follow in input order, and order is rewritten to match: order [3, 1] with windows [1, 2, 3]
// gives [3, 1, 2].
std::vector<WindowInfo> applyStableOrder(std::vector<std::uint32_t>& order, const std::vector<WindowInfo>& windows) {
  std::unordered_map<std::uint32_t, const WindowInfo*> byID;
  for (const WindowInfo& w : windows) byID.emplace(w.id, &w);
  std::vector<WindowInfo> result;
  std::vector<std::uint32_t> newOrder;
  std::unordered_set<std::uint32_t> placed;
  for (const std::uint32_t id : order) {
    const auto found = byID.find(id);
    // placed also skips a repeated id, so each window appears once.
    if (found == byID.end() || !placed.insert(id).second) continue;
    result.push_back(*found->second);
    newOrder.push_back(id);
  }
  for (const WindowInfo& w : windows) {
    if (!placed.insert(w.id).second) continue;
    result.push_back(*byID.at(w.id));
    newOrder.push_back(w.id);
  }
  order = std::move(newOrder);
  return result;
}

}  // namespace lumora::app
