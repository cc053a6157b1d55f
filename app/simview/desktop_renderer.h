#pragma once

#include <QPainter>

#include "app/simview/desktop_pictures.h"
#include "app/simview/window_picture_cache.h"
#include "platform/sim/sim_desktop.h"

namespace lumora::app {

// Paints the simulated desktop as a person sees it, back to front: each display's background, the
// Stage Manager strip, the windows below the Dock, the Dock, the windows above it (banners), the
// menu bars with the status item, the application's own windows and the pointer.
class DesktopRenderer {
 public:
  explicit DesktopRenderer(platform::sim::SimDesktop& desktop);

  void setOwnWindowsProvider(OwnWindowsProvider provider) { ownWindows_ = std::move(provider); }
  void setStatusItemProvider(StatusItemProvider provider) { statusItem_ = std::move(provider); }
  void setShowsPointer(bool shows) { showsPointer_ = shows; }
  bool showsPointer() const { return showsPointer_; }

  // The box around every display, top-left global coordinates.
  platform::Rect bounds() const;
  // Paints through a painter that maps top-left global points onto its device.
  void paint(QPainter& painter);

 private:
  void paintBackgrounds(QPainter& painter, const std::vector<platform::sim::DisplaySpec>& displays);
  void paintStageButtons(QPainter& painter, const std::optional<platform::sim::DockView>& dock);
  void paintMenuBars(QPainter& painter, const std::vector<platform::sim::DisplaySpec>& displays);
  void paintOwnWindows(QPainter& painter);
  void paintPointer(QPainter& painter, double primaryHeight);

  platform::sim::SimDesktop& desktop_;
  WindowPictureCache pictures_;
  OwnWindowsProvider ownWindows_;
  StatusItemProvider statusItem_;
  bool showsPointer_ = true;
};

}  // namespace lumora::app
