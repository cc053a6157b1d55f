#pragma once

#include <optional>
#include <vector>

#include "platform/x11/desktop_model.h"

namespace lumora::platform::x11 {

// One button of the dock or taskbar: where it shows which application.
struct DockButton {
  Pid application = 0;
  std::uint32_t ordinal = 0;  // among the application's buttons, along the dock
  PixelRect rect;
};

// The dock or taskbar as its published icon geometry shows it. X has no Dock: docks and taskbars
// tell where they show each window by setting the window's _NET_WM_ICON_GEOMETRY. The dock is the
// dock-type window whose area holds most of those rectangles (the first dock-type window when none
// publishes any), with the other dock-type windows of its process (a taskbar showing a panel on each
// monitor); its buttons are the distinct rectangles in their areas, one per rectangle (a taskbar
// with a button per window gives an application several; a grouping dock one), in order along it.
// A rectangle of zero size (a hidden dock's) takes the thickness of the dock window holding it.
struct DockLayout {
  Pid application = 0;  // the dock's own application
  WindowId window = 0;
  PixelRect frame;  // the window holding most buttons
  std::vector<PixelRect> panels;  // every dock-type window of the dock's process, `frame` first
  bool vertical = false;
  std::vector<DockButton> buttons;
};

std::optional<DockLayout> dockLayout(const DesktopModel& model);

}  // namespace lumora::platform::x11
