#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/x11/desktop_model.h"
#include "platform/x11/x_connection.h"

namespace lumora::platform::x11 {

// What the backend asks of the window manager on the user's behalf, as a pager or taskbar does
// (EWMH client messages with source indication 2 and the server time of the user's last click).
// Nothing waits for an answer: the window manager's changes come back as events.
class WindowActions {
 public:
  WindowActions(XConnection& connection, std::function<std::uint32_t()> lastInputTime)
      : x_(connection), lastInputTime_(std::move(lastInputTime)) {}

  // Brings the window forward and gives it the focus, restoring it when minimized; its desktop is
  // made current first.
  void activate(WindowId window, std::optional<std::uint32_t> desktop, WindowId currentlyActive);
  void close(WindowId window);
  void minimize(WindowId window);
  void setFullscreen(WindowId window, bool fullscreen);
  void setMaximized(WindowId window, bool maximized);
  // The frame's new top-left corner and/or the client's new size, in root pixels.
  void moveResize(WindowId window, std::optional<std::pair<std::int32_t, std::int32_t>> frameOrigin,
                  std::optional<std::pair<std::int32_t, std::int32_t>> clientSize);
  void switchDesktop(std::uint32_t desktop);

 private:
  void send(WindowId window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1 = 0, std::uint32_t d2 = 0,
            std::uint32_t d3 = 0, std::uint32_t d4 = 0);
  void setState(WindowId window, bool add, xcb_atom_t first, xcb_atom_t second);

  XConnection& x_;
  std::function<std::uint32_t()> lastInputTime_;
};

}  // namespace lumora::platform::x11
