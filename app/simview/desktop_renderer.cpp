/*
 * Renders the simulated desktop in painting order. paint reads the displays, the Dock view and the
 * visible windows once. It then draws the backgrounds, the Stage Manager buttons, the windows
 * under the Dock's layer, the Dock, the windows at or above that layer, the menu bars, the
 * application's own windows from the provider, and the pointer. Window pictures come from one
 * cache, used by both the window step and the stage-button step. After each paint, keepOnly is
 * given every window number that either step used.
 */
#include "app/simview/desktop_renderer.h"

#include <algorithm>
#include <ranges>

#include <QLinearGradient>
#include <QPainterPath>

#include "app/qt/drop_shadow.h"
#include "app/simview/desktop_fit.h"
#include "app/simview/dock_painter.h"
#include "app/simview/menu_bar_painter.h"
#include "app/simview/stage_strip_painter.h"
#include "app/simview/window_painter.h"

namespace lumora::app {
namespace {

using platform::sim::WindowState;

// The window server's layer of the Dock: windows of higher layers (banners) float over it.
constexpr std::int32_t kDockLayer = 20;

// The system's shadow under the application's own windows: soft, and deeper below than above.
const ShadowStyle kOwnWindowShadow{QColor(0, 0, 0, 90), 16, {0, 6}};

QRectF toQt(const platform::Rect& r) { return {r.minX(), r.minY(), r.size.width, r.size.height}; }

// The windows a person sees, back to front: higher layers over lower ones, and within a layer the
// window server's order.
std::vector<WindowState> visibleWindowsBackToFront(const platform::sim::SimDesktop& desktop) {
  std::vector<WindowState> windows;
  // Walking the list reversed makes the result run back to front. stable_sort then orders by layer
  // without disturbing that order within a layer.
  for (const WindowState& window : desktop.windows() | std::views::reverse) {
    if (window.isOnScreen) windows.push_back(window);
  }
  std::stable_sort(windows.begin(), windows.end(),
                   [](const WindowState& a, const WindowState& b) { return a.spec.layer < b.spec.layer; });
  return windows;
}

// The classic arrow, its tip at `tip`.
QPainterPath arrowCursor(QPointF tip) {
  QPainterPath path;
  // Offsets are from the tip, and y grows downward, so the arrow points up and to the left from
  // its tip.
  const QPointF points[] = {{0, 16}, {4, 12.5}, {6.8, 18.6}, {9.2, 17.5}, {6.5, 11.5}, {11.5, 11.5}};
  path.moveTo(tip);
  for (const QPointF& p : points) path.lineTo(tip + p);
  path.closeSubpath();
  return path;
}

}  // namespace

DesktopRenderer::DesktopRenderer(platform::sim::SimDesktop& desktop) : desktop_(desktop) {}

platform::Rect DesktopRenderer::bounds() const { return desktopBounds(desktop_.displays()); }

void DesktopRenderer::paint(QPainter& painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const auto displays = desktop_.displays();
  const auto dock = desktop_.dockView();
  const auto windows = visibleWindowsBackToFront(desktop_);

  paintBackgrounds(painter, displays);
  paintStageButtons(painter, dock);
  // The windows are sorted by layer, so the first one at layer 20 or above splits them. For
  // example, layers 0, 0, 25 give two windows, then the Dock, then the banner.
  const auto firstAboveDock = std::find_if(windows.begin(), windows.end(),
                                           [](const WindowState& w) { return w.spec.layer >= kDockLayer; });
  for (auto it = windows.begin(); it != firstAboveDock; ++it) paintWindow(painter, *it, pictures_.picture(*it));
  if (dock) paintDock(painter, *dock);
  for (auto it = firstAboveDock; it != windows.end(); ++it) paintWindow(painter, *it, pictures_.picture(*it));
  paintMenuBars(painter, displays);
  paintOwnWindows(painter);
  // The pointer's location uses a bottom-left origin, so it needs the primary display's height to
  // flip y.
  if (showsPointer_ && !displays.empty()) paintPointer(painter, displays.front().frame.size.height);

  std::vector<platform::WindowNumber> drawn;
  for (const auto& window : windows) drawn.push_back(window.number);
  // Stage-group windows are added because paintStageButtons also takes their pictures from the
  // cache.
  for (const auto& group : desktop_.visibleStageGroups()) drawn.insert(drawn.end(), group.windows.begin(), group.windows.end());
  pictures_.keepOnly(drawn);
  painter.restore();
}

void DesktopRenderer::paintBackgrounds(QPainter& painter, const std::vector<platform::sim::DisplaySpec>& displays) {
  for (const auto& display : displays) {
    const QRectF frame = toQt(display.frame);
    QLinearGradient sky(frame.topLeft(), frame.bottomRight());
    sky.setColorAt(0, QColor(44, 83, 130));
    sky.setColorAt(0.55, QColor(86, 122, 168));
    sky.setColorAt(1, QColor(150, 132, 178));
    painter.fillRect(frame, sky);
  }
}

void DesktopRenderer::paintStageButtons(QPainter& painter, const std::optional<platform::sim::DockView>& dock) {
  const auto groups = desktop_.visibleStageGroups();
  std::vector<StageButtonContent> buttons;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Each button's frame comes from its index in the strip.
    StageButtonContent button{.frame = platform::sim::SimDesktop::stageButtonFrame(i)};
    for (platform::WindowNumber number : groups[i].windows) {
      const auto window = desktop_.window(number);
      if (!window) continue;
      button.windows.push_back(pictures_.picture(*window));
      // The first window whose owner process is found names the button; later windows in the group
      // do not override it.
      if (button.bundleID.empty()) {
        if (const auto owner = desktop_.process(window->owner)) {
          button.bundleID = owner->app.bundleID;
          button.applicationName = owner->app.name;
        }
      }
    }
    if (dock) {
      for (const auto& item : dock->items) {
        // The Dock icon is matched by bundle identifier. If several items match, the last one
        // wins.
        if (item.bundleID == button.bundleID) button.ownIcon = item.icon;
      }
    }
    buttons.push_back(std::move(button));
  }
  paintStageStrip(painter, buttons);
}

void DesktopRenderer::paintMenuBars(QPainter& painter, const std::vector<platform::sim::DisplaySpec>& displays) {
  MenuBarContent content;
  if (const auto owner = desktop_.menuBarOwnerPid()) {
    if (const auto process = desktop_.process(*owner)) content.applicationName = QString::fromStdString(process->app.name);
  }
  content.clock = currentMenuBarClockText();
  // The status-item provider is optional and is called once per paint; all displays' menu bars
  // share the result.
  if (statusItem_) content.statusItem = statusItem_();
  for (const auto& display : displays) paintMenuBar(painter, display.frame, content);
}

void DesktopRenderer::paintOwnWindows(QPainter& painter) {
  if (!ownWindows_) return;
  const auto windows = ownWindows_();
  // The provider lists windows front to back; reversing the list paints the front one last.
  for (const OwnWindowPicture& window : windows | std::views::reverse) {
    // Windows with no image or with alpha at or below zero are skipped entirely.
    if (window.image.isNull() || window.alpha <= 0) continue;
    painter.save();
    painter.setOpacity(window.alpha);
    const QRectF frame = toQt(window.frameTopLeft);
    if (window.hasShadow) {
      // The shadow is cast from the image scaled to the frame's size, so it matches what is drawn.
      // It is painted under the set opacity, so it fades along with the window.
      paintShadow(painter, window.image.scaled(frame.size().toSize()), frame.topLeft(), kOwnWindowShadow);
    }
    painter.drawImage(frame, window.image);
    painter.restore();
  }
}

void DesktopRenderer::paintPointer(QPainter& painter, double primaryHeight) {
  const platform::Point bottomLeft = desktop_.events().mouseLocation();
  // The y coordinate is flipped into top-left coordinates. For example, a height of 500 and y =
  // 350 put the tip at y = 150.
  const QPainterPath arrow = arrowCursor({bottomLeft.x, primaryHeight - bottomLeft.y});
  painter.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::black);
  painter.drawPath(arrow);
}

}  // namespace lumora::app
