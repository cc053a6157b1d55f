#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"

namespace lumora::platform::x11::testing {

// A test's own connection to a session's X server, with the few reads that tests and the session
// fixture make. Each read is one round trip; a window that is gone reads as absent.
class XConnection {
 public:
  // Throws std::runtime_error when the display cannot be reached.
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  const xcb_screen_t& screen() const { return *screen_; }
  xcb_window_t root() const { return screen_->root; }

  xcb_atom_t atom(std::string_view name);
  std::string atomName(xcb_atom_t atom);

  struct Property {
    xcb_atom_t type = XCB_NONE;
    int format = 0;
    std::string bytes;
    // The items of a format-32 property.
    std::vector<std::uint32_t> items() const;
  };
  // The whole property; nothing when the window lacks it or is gone.
  std::optional<Property> property(xcb_window_t window, std::string_view name);
  // The items of a format-32 property; empty when it is absent.
  std::vector<std::uint32_t> items(xcb_window_t window, std::string_view name);
  // The bytes of a property; nothing when it is absent.
  std::optional<std::string> text(xcb_window_t window, std::string_view name);

  // Where a dock shows the window: its _NET_WM_ICON_GEOMETRY, whose items are signed (a dock that
  // hides off the screen publishes negative ones); nothing when the window has none.
  std::optional<Rect> iconGeometry(xcb_window_t window);

  bool exists(xcb_window_t window);
  // The window's inside in root coordinates; nothing when it is gone.
  std::optional<Rect> frame(xcb_window_t window);
  bool isViewable(xcb_window_t window);
  // The process of the client that made the window (X-Resource), when the server knows it.
  std::optional<pid_t> ownerPid(xcb_window_t window);

  // The root's _NET_CLIENT_LIST.
  std::vector<xcb_window_t> clientList();
  // The client windows and the root's children, each once.
  std::vector<xcb_window_t> topLevelWindows();
  // The top-level windows of a process that show now (viewable), in the order of topLevelWindows.
  std::vector<xcb_window_t> shownWindowsOf(pid_t process);
  // The RandR monitors, in the server's order.
  std::vector<Rect> monitors();
  // Whether a window manager answers: the root's _NET_SUPPORTING_WM_CHECK names a live window that
  // names itself.
  bool windowManagerAnswers();

  // Replaces the screen's RandR monitors: the first takes the screen's output, the others have none
  // (RandR 1.5 SetMonitor). Their physical sizes follow `dpi`.
  void setMonitors(const std::vector<Rect>& monitors, int dpi);
  // The pointer as a person moves it (XTest): to a point of the root window, and a button pressed and
  // released there. The server has handled each when it returns.
  void movePointer(int x, int y);
  void click(std::uint8_t button = 1);

  // Sets a property of format 8 on the root window.
  void setRootText(std::string_view name, std::string_view type, std::string_view text);
  // The whole screen as it shows now.
  ImageData captureRoot();

  // A round trip: every request sent before has been handled.
  void sync();
  // Waits until the server reports activity on the screen (a top-level window created, mapped,
  // moved or gone; a property of the root changed), at most `longest`, and drops what it reported.
  // Whether anything was reported.
  bool awaitActivity(std::chrono::milliseconds longest);
  // The server closed the connection (it ended, or a nested server's window was closed).
  bool isLost() const { return xcb_connection_has_error(connection_) != 0; }

 private:
  // Drops the events read so far; whether there were any.
  bool dropEvents();

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::map<std::string, xcb_atom_t, std::less<>> atoms_;
};

}  // namespace lumora::platform::x11::testing
