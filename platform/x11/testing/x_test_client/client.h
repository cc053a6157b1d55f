#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::x_test_client {

// An X error answered to one of a command's requests ("BadWindow 0x1e00004").
class XError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The X side of the test client: windows with known titles, sizes, types and solid colours, changed
// on command. Every command sends checked requests and waits for their answers, so a command that
// returns has reached the server, and a wrong window id throws XError instead of passing silently.
class Client {
 public:
  // Connects to $DISPLAY; throws std::runtime_error when it cannot.
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  int connectionFd() const;
  bool connectionLost() const;

  xcb_window_t newWindow(int width, int height, std::uint32_t rgb, std::string_view type, std::string_view title);
  void setClass(std::string instance, std::string className);

  void setTitle(xcb_window_t window, std::string_view utf8);
  void setLatin1Title(xcb_window_t window, std::string_view latin1);
  void setNetTitleBytes(xcb_window_t window, std::string_view bytes);
  void startRenameStorm(xcb_window_t window, int count, double perSecond);

  void configure(xcb_window_t window, std::uint16_t mask, std::vector<std::int32_t> values);
  void setColor(xcb_window_t window, std::uint32_t rgb);
  // Vertical stripes one pixel wide, alternating the two colours: a picture that shows whether a
  // copy of it kept every pixel.
  void setStripes(xcb_window_t window, std::uint32_t firstRgb, std::uint32_t secondRgb);

  void iconify(xcb_window_t window);
  void map(xcb_window_t window);
  void withdraw(xcb_window_t window);
  void destroy(xcb_window_t window);

  void setProperty(xcb_window_t window, std::string_view name, std::string_view type, int format,
                   std::string_view bytes);
  void setDeclaredIcon(xcb_window_t window, std::uint32_t width, std::uint32_t height);
  void setPid(xcb_window_t window, std::uint32_t pid);

  // A round trip to the server.
  void sync();

  // Handles the events that arrived and renames the storms' windows that are due; returns how long
  // until the next storm rename, if a storm is running.
  std::optional<std::chrono::milliseconds> service();

  // The window-type names `newWindow` takes.
  static const std::vector<std::string_view>& windowTypes();

 private:
  struct RenameStorm {
    xcb_window_t window;
    int count;
    int done;
    std::chrono::steady_clock::time_point start;
    std::chrono::duration<double> interval;
  };

  xcb_atom_t atom(std::string_view name);
  std::uint32_t pixel(std::uint32_t rgb) const;
  // Sends a property in requests no longer than the server takes: the rest is appended.
  void sendProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, int format, std::string_view bytes);
  void sendTitle(xcb_window_t window, std::string_view utf8);
  void sendIcon(xcb_window_t window, std::uint32_t rgb);
  void sendToRoot(xcb_window_t window, xcb_atom_t type, std::uint32_t data0);
  void requireWindow(xcb_window_t window);
  void check(xcb_void_cookie_t cookie);
  // Answers every request checked since the last call; throws XError for the first that failed.
  void checkAll();

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_visualtype_t* visual_ = nullptr;
  xcb_colormap_t colormap_ = 0;
  std::map<std::string, xcb_atom_t, std::less<>> atoms_;
  std::vector<xcb_void_cookie_t> pending_;
  std::string instance_ = "lumora-x-test-client";
  std::string className_ = "LumoraXTestClient";
  std::string hostName_;
  std::vector<RenameStorm> storms_;
};

}  // namespace lumora::x_test_client
