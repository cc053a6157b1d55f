#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/x11/testing/child_process.h"
#include "platform/x11/testing/x_session.h"

namespace lumora::tests {

// The real `lumora` program on a real X session of the test's own: started by pid with the session's
// scratch home and XDG folders (nothing of the machine's user reaches it), ended by pid before the
// session ends. Tests drive the pointer through XTest and see Lumora only through X: its panel is the
// viewable top-level window of lumora's process (X-Resource) with lumora's WM_CLASS.
class LumoraOnX {
 public:
  // `environment` goes on top of the session's (QT_SCALE_FACTOR, …).
  explicit LumoraOnX(platform::x11::testing::XSessionOptions options,
                     const std::map<std::string, std::string>& environment = {});
  // A test that failed gets lumora's output (and, with LUMORA_X_SESSION_SCREENSHOTS=<folder>, a PNG
  // of the screen) to tell what happened.
  ~LumoraOnX();
  LumoraOnX(const LumoraOnX&) = delete;
  LumoraOnX& operator=(const LumoraOnX&) = delete;

  platform::x11::testing::XSession& session() { return *session_; }
  platform::x11::testing::XConnection& x() { return session_->connection(); }
  platform::x11::testing::ChildProcess& lumora() { return *lumora_; }

  // Everything lumora printed so far, standard output and error.
  std::string output() const;
  // How many of lumora's lines are exactly `line`.
  int linesEqualTo(std::string_view line) const;

  // Lumora's panel while it shows, 0 otherwise.
  xcb_window_t panel();
  // Rests the pointer on `point` until the panel shows; lumora may still be starting, so the pointer
  // is nudged by a pixel now and then (the same Dock icon keeps its hover pending), and leaves and
  // comes back every few seconds (an application hovered before lumora tracks its windows shows
  // nothing until its icon is entered anew). The panel, or 0 when it did not show within the deadline.
  xcb_window_t hoverUntilPanel(platform::Point point, std::chrono::milliseconds deadline = kDeadline);
  // Moves the pointer onto `point` and clicks there.
  void clickAt(platform::Point point);

  // The thumbnail area of each window's card (root coordinates), once the panel shows one card per
  // window with the window's colour in its thumbnail; empty when that did not come within the
  // deadline. The windows have one size, so the cards' places do not depend on their order.
  // `scale`: device pixels per point.
  std::map<xcb_window_t, platform::Rect> cardsShowing(const std::map<xcb_window_t, std::uint32_t>& colours,
                                                      double scale = 1);

  // The root's _NET_ACTIVE_WINDOW, 0 for none.
  xcb_window_t activeWindow();
  // Whether `upper` is above `lower` in _NET_CLIENT_LIST_STACKING.
  bool stacksAbove(xcb_window_t upper, xcb_window_t lower);
  bool isMinimized(xcb_window_t window);
  // The client window's frame with the window manager's decorations, in root coordinates.
  std::optional<platform::Rect> decoratedFrame(xcb_window_t window);
  // Where a person sees the window's button in the dock: the rectangle the dock published for it, or
  // the dock's whole window where it published an empty one (plank's new item keeps the empty
  // rectangle it starts to grow from; the dock then shows that one item). Nothing when the dock
  // published none within the deadline.
  std::optional<platform::Rect> dockButton(xcb_window_t window);

  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDeadline);

  // Long enough for sanitizer builds on a loaded machine; only a failure waits this long.
  static constexpr std::chrono::milliseconds kDeadline{15000};

 private:
  std::unique_ptr<platform::x11::testing::XSession> session_;
  platform::x11::testing::ChildProcess* lumora_ = nullptr;
};

// The share of the pixels of `area` (in the image's pixels, clipped to it) within `tolerance` of the
// colour 0xrrggbb in each channel.
double shareOfColour(const platform::ImageData& image, const platform::Rect& area, std::uint32_t rgb, int tolerance = 12);

// Where the panel at `panel` shows the thumbnails of windows with these decorated frames (in display
// order), at `scale` device pixels per point, all in root coordinates; and the panel's size for them.
std::vector<platform::Rect> thumbnailAreas(const platform::Rect& panel, const std::vector<platform::Rect>& windowFrames,
                                           double scale = 1);
platform::Size panelSizeFor(const std::vector<platform::Rect>& windowFrames, double scale = 1);

// The middle of a rectangle, rounded to a pixel.
platform::Point middle(const platform::Rect& r);

}  // namespace lumora::tests
