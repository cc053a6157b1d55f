#pragma once

#include <memory>

#include "platform/screens.h"
#include "platform/x11/desktop_model.h"
#include "platform/x11/dock_layout.h"

namespace lumora::platform::x11 {

class X11Session;

// The part of a monitor windows may use: without the space docks and panels reserve
// (_NET_WM_STRUT_PARTIAL) and without the dock itself where it stands against the monitor's edge
// (a dock that reserves nothing still covers windows there), in root pixels.
PixelRect visibleArea(const DesktopModel& model, const std::optional<DockLayout>& dock, const PixelRect& monitor);

// RandR's monitors as the platform's screens (bottom-left coordinates, points), the primary first.
class X11Screens final : public Screens {
 public:
  explicit X11Screens(std::shared_ptr<X11Session> session) : session_(std::move(session)) {}
  std::vector<Screen> screens() override;
  std::optional<Screen> mainScreen() override;

 private:
  std::shared_ptr<X11Session> session_;
};

}  // namespace lumora::platform::x11
