#include "app/preview/panel_placement.h"

#include <algorithm>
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

std::string integerText(double value) { return std::to_string(static_cast<long long>(value)); }

}  // namespace

std::pair<DockEdge, double> dockEdge(const platform::Screen& screen) {
  const platform::Rect& frame = screen.frame;
  const platform::Rect& visible = screen.visibleFrame;
  if (visible.minX() > kEdgeSlack) return {DockEdge::left, std::max(kEdgeSlack, visible.minX())};
  if (frame.maxX() - visible.maxX() > kEdgeSlack) return {DockEdge::right, std::max(kEdgeSlack, frame.maxX() - visible.maxX())};
  return {DockEdge::bottom, std::max(kEdgeSlack, visible.minY())};
}

platform::Point panelOrigin(const platform::Screen& primary, platform::Size panel, const std::optional<platform::Rect>& anchor,
                            const std::optional<platform::Rect>& dockIcon) {
  const platform::Rect& s = primary.frame;
  const double pw = panel.width;
  const double ph = panel.height;
  const double maxX = s.maxX() - pw - kScreenInset;
  const double maxY = s.maxY() - ph - kScreenInset;
  if (anchor) {
    return {clampToRange(anchor->maxX() + kPanelGap, kScreenInset, maxX),
            clampToRange((s.size.height - anchor->midY()) - ph / 2, kScreenInset, maxY)};
  }
  const auto [edge, thickness] = dockEdge(primary);
  if (edge == DockEdge::bottom) {
    const double cx = dockIcon ? dockIcon->midX() : s.midX();
    return {clampToRange(cx - pw / 2, kScreenInset, maxX), thickness + kPanelGap};
  }
  const double cy = dockIcon ? s.size.height - dockIcon->midY() : s.midY();
  const double y = clampToRange(cy - ph / 2, kScreenInset, maxY);
  if (edge == DockEdge::left) return {thickness + kPanelGap, y};
  return {s.maxX() - thickness - pw - kPanelGap, y};
}

std::string panelSignature(const std::vector<WindowInfo>& windows) {
  std::string signature;
  for (const WindowInfo& w : windows) {
    if (!signature.empty()) signature += '|';
    signature += std::to_string(w.id) + ':' + (w.isMinimized ? '1' : '0') + ':' + (w.isActive ? '1' : '0') + ':' +
                 integerText(w.frame.minX()) + ',' + integerText(w.frame.minY()) + ',' +
                 integerText(w.frame.size.width) + ',' + integerText(w.frame.size.height);
  }
  return signature;
}

std::vector<WindowInfo> applyStableOrder(std::vector<std::uint32_t>& order, const std::vector<WindowInfo>& windows) {
  std::unordered_map<std::uint32_t, const WindowInfo*> byID;
  for (const WindowInfo& w : windows) byID.emplace(w.id, &w);
  std::vector<WindowInfo> result;
  std::vector<std::uint32_t> newOrder;
  std::unordered_set<std::uint32_t> placed;
  for (const std::uint32_t id : order) {
    const auto found = byID.find(id);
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
