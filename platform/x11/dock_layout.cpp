/*
 * Chooses the dock window that holds the most published taskbar button rectangles and builds a
 * layout from it. Other docks of the same application are added as extra panels. Buttons that fall
 * in any panel are deduplicated by rectangle, sorted along the dock's long axis, and numbered per
 * application.
 */
#include "platform/x11/dock_layout.h"

#include <algorithm>
#include <map>

namespace lumora::platform::x11 {
namespace {

struct Published {
  Pid application;
  PixelRect rect;
};

bool contains(const PixelRect& area, std::int32_t x, std::int32_t y) {
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

// A button's rectangle; a zero-size one (a hidden dock's) is a square of the dock's thickness.
PixelRect buttonRect(const PixelRect& published, std::int32_t thickness) {
  if (published.width > 0 && published.height > 0) return published;
  return {published.x, published.y, thickness, thickness};
}

// Whether the dock's window holds the button (its centre, or a zero-size one's point, with the
// dock's thickness of slack for a dock that has slid out of view).
bool holds(const PixelRect& dock, std::int32_t thickness, const PixelRect& rect) {
  // Worked example: a dock at {0,0,48,1000} with thickness 48 gives the area {-48,-48,144,1096}. A
  // zero-size rect's centre is its own point.
  const PixelRect area{dock.x - thickness, dock.y - thickness, dock.width + 2 * thickness, dock.height + 2 * thickness};
  return contains(area, rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// The floor of 1 keeps a zero-size frame from giving zero slack and zero-size buttons.
std::int32_t thicknessOf(const PixelRect& frame) { return std::max(1, std::min(frame.width, frame.height)); }

}  // namespace

std::optional<DockLayout> dockLayout(const DesktopModel& model) {
  std::vector<Published> published;
  std::vector<const ClientWindow*> docks;
  // The walk runs front to back, so docks.front() is the frontmost dock, and it is chosen when no
  // dock holds any button.
  for (const ClientWindow* w : model.frontToBack()) {
    if (w->type == WindowType::dock) docks.push_back(w);
    if (w->iconGeometry && w->isShownByTaskbars()) {
      published.push_back({model.applications.pidOfWindow(w->id), *w->iconGeometry});
    }
  }
  if (docks.empty()) return std::nullopt;

  const ClientWindow* chosen = docks.front();
  std::size_t best = 0;
  for (const ClientWindow* dock : docks) {
    const PixelRect frame = dock->frameRect();
    const auto held = static_cast<std::size_t>(std::count_if(published.begin(), published.end(), [&](const Published& p) {
      return holds(frame, thicknessOf(frame), p.rect);
    }));
    // The strict comparison keeps the frontmost dock on a tie.
    if (held > best) best = held, chosen = dock;
  }

  DockLayout layout;
  layout.application = model.applications.pidOfWindow(chosen->id);
  layout.window = chosen->id;
  layout.frame = chosen->frameRect();
  layout.panels.push_back(layout.frame);
  for (const ClientWindow* dock : docks) {
    if (dock != chosen && model.applications.pidOfWindow(dock->id) == layout.application) {
      layout.panels.push_back(dock->frameRect());
    }
  }
  layout.vertical = layout.frame.height > layout.frame.width;

  std::vector<Published> distinct;
  for (const Published& p : published) {
    // Buttons whose application is 0 are skipped.
    if (p.application == 0) continue;
    const auto panel = std::find_if(layout.panels.begin(), layout.panels.end(),
                                    [&](const PixelRect& frame) { return holds(frame, thicknessOf(frame), p.rect); });
    if (panel == layout.panels.end()) continue;
    const PixelRect rect = buttonRect(p.rect, thicknessOf(*panel));
    // Equal rectangles from several windows yield one button, the frontmost window's.
    const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const Published& d) { return d.rect == rect; });
    if (!seen) distinct.push_back({p.application, rect});
  }
  // The stable sort keeps front-to-back order for buttons at the same coordinate.
  std::stable_sort(distinct.begin(), distinct.end(), [&](const Published& a, const Published& b) {
    return layout.vertical ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
  });
  std::map<Pid, std::uint32_t> ordinals;
  // Ordinals count each application's buttons from 0 in layout order, e.g. pids A, B, A get 0, 0,
  // 1.
  for (const Published& p : distinct) layout.buttons.push_back({p.application, ordinals[p.application]++, p.rect});
  return layout;
}

}  // namespace lumora::platform::x11
