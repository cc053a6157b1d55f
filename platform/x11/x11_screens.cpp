/*
 * Builds the platform's screens from the model's monitors and works out the usable area of each.
 * visibleArea starts from the monitor rectangle. It cuts away each strut band, and each dock
 * panel, that sits against one of that monitor's edges. screens() reads the dock layout first and
 * then the model. It converts each monitor rectangle and its visible area to points, flipped
 * against the first monitor's height after the primary is moved to the front.
 */
#include "platform/x11/x11_screens.h"

#include <algorithm>

#include "platform/x11/x11_session.h"

namespace lumora::platform::x11 {
namespace {

struct Band {
  PixelRect rect;
  enum class Edge { left, right, top, bottom } edge;
};

// The bands a strut reserves along the root window's edges.
std::vector<Band> bandsOf(const Strut& s, const PixelRect& root) {
  std::vector<Band> bands;
  // Strut ranges are inclusive: a start of 0 and an end of 1919 give offset 0 and length 1920.
  const auto span = [](std::uint32_t start, std::uint32_t end) {
    return std::pair{static_cast<std::int32_t>(start), static_cast<std::int32_t>(end) - static_cast<std::int32_t>(start) + 1};
  };
  const auto add = [&](std::uint32_t size, PixelRect rect, Band::Edge edge) {
    // A zero reservation or an empty range yields no band.
    if (size > 0 && rect.width > 0 && rect.height > 0) bands.push_back({rect, edge});
  };
  const auto size = [](std::uint32_t v) { return static_cast<std::int32_t>(v); };
  {
    const auto [y, h] = span(s.leftStartY, s.leftEndY);
    add(s.left, {root.x, y, size(s.left), h}, Band::Edge::left);
  }
  {
    const auto [y, h] = span(s.rightStartY, s.rightEndY);
    // Right and bottom bands are measured from the root window's far edge, not a monitor's,
    // because struts are given in root coordinates.
    add(s.right, {root.x + root.width - size(s.right), y, size(s.right), h}, Band::Edge::right);
  }
  {
    const auto [x, w] = span(s.topStartX, s.topEndX);
    add(s.top, {x, root.y, w, size(s.top)}, Band::Edge::top);
  }
  {
    const auto [x, w] = span(s.bottomStartX, s.bottomEndX);
    add(s.bottom, {x, root.y + root.height - size(s.bottom), w, size(s.bottom)}, Band::Edge::bottom);
  }
  return bands;
}

std::optional<PixelRect> intersection(const PixelRect& a, const PixelRect& b) {
  const std::int32_t x0 = std::max(a.x, b.x);
  const std::int32_t y0 = std::max(a.y, b.y);
  const std::int32_t x1 = std::min(a.x + a.width, b.x + b.width);
  const std::int32_t y1 = std::min(a.y + a.height, b.y + b.height);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// Cuts `band` off `visible` on the side it stands (when it touches that side of the monitor).
void cut(PixelRect& visible, const PixelRect& monitor, const PixelRect& band) {
  const auto inside = intersection(band, monitor);
  if (!inside) return;
  // A band at least as wide as it is tall counts as horizontal and can only cut from the top or
  // bottom; any other band can only cut from the left or right.
  const bool full = inside->width >= inside->height;  // a horizontal band
  // A band that does not touch the matching edge of the monitor cuts nothing, as with a panel
  // floating in the middle of it.
  if (full && inside->y == monitor.y) {
    const std::int32_t top = std::max(visible.y, inside->y + inside->height);
    visible.height -= top - visible.y;
    visible.y = top;
  } else if (full && inside->y + inside->height == monitor.y + monitor.height) {
    // Example: monitor {0,0,1920,1080} with a 30-pixel bottom band at y 1050 gives height
    // min(1080, 1050 - 0) = 1050.
    visible.height = std::min(visible.height, inside->y - visible.y);
  } else if (!full && inside->x == monitor.x) {
    const std::int32_t left = std::max(visible.x, inside->x + inside->width);
    visible.width -= left - visible.x;
    visible.x = left;
  } else if (!full && inside->x + inside->width == monitor.x + monitor.width) {
    visible.width = std::min(visible.width, inside->x - visible.x);
  }
  // Clamped so that overlapping cuts never leave a negative size.
  visible.width = std::max(visible.width, 0);
  visible.height = std::max(visible.height, 0);
}

}  // namespace

PixelRect visibleArea(const DesktopModel& model, const std::optional<DockLayout>& dock, const PixelRect& monitor) {
  PixelRect visible = monitor;
  for (const auto& [id, w] : model.windows) {
    if (!w.strut) continue;
    for (const Band& band : bandsOf(*w.strut, model.root)) cut(visible, monitor, band.rect);
  }
  if (dock) {
    for (const PixelRect& panel : dock->panels) cut(visible, monitor, panel);
  }
  return visible;
}

std::vector<Screen> X11Screens::screens() {
  const auto dock = session_->store().dock();
  return session_->store().read([&](const DesktopModel& m) {
    const CoordinateSpace space = m.coordinates();
    std::vector<Monitor> monitors = m.monitors;
    // With no RandR monitors, the whole root is used as one primary monitor.
    if (monitors.empty()) monitors.push_back({1, m.root, true});
    // The partition is stable, so the primary comes first and the others keep the model's order.
    // The first monitor's height is also the one every rectangle is flipped against.
    std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& monitor) { return monitor.primary; });
    const double height = space.toPoints(monitors.front().rect).size.height;
    std::vector<Screen> result;
    for (const Monitor& monitor : monitors) {
      result.push_back({monitor.id, flipped(space.toPoints(monitor.rect), height),
                        flipped(space.toPoints(visibleArea(m, dock, monitor.rect)), height), space.scale});
    }
    return result;
  });
}

std::optional<Screen> X11Screens::mainScreen() {
  auto all = screens();
  if (all.empty()) return std::nullopt;
  // Returns the primary monitor, or the first in the model's order when none is marked primary.
  return all.front();
}

}  // namespace lumora::platform::x11
