#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/image.h"
#include "platform/x11/desktop_model.h"
#include "platform/x11/x_connection.h"

namespace lumora::platform::x11 {

// How the pixels travel from the server.
enum class CaptureTransport { sharedMemory, getImage };

// Pictures of windows through Composite: the top-level window's pixmap (named anew for each capture,
// so a resize or a new map never shows a stale one) read through MIT-SHM, or with GetImage where
// shared memory is missing or refused (a remote display). An unmapped (minimized) window has no
// pixmap and so no picture. The image is the window with its frame, cropped to the frame's extents.
// The first capture has the server keep every top-level window's pixels off screen (automatic
// redirection: nothing changes on the screen, and covered windows can be captured); that costs the
// server a moment once, so it waits for the first picture wanted.
// Thread-safe: several engine threads may capture at once; each capture is bounded by `timeout`.
class WindowCapture {
 public:
  explicit WindowCapture(XConnection& connection);
  ~WindowCapture();
  WindowCapture(const WindowCapture&) = delete;
  WindowCapture& operator=(const WindowCapture&) = delete;

  // `frame`: the top-level window; `wanted`: the frame's rectangle in root pixels (the image is cut
  // to it where the top-level window is larger).
  Image capture(WindowId frame, const PixelRect& wanted, std::chrono::steady_clock::duration timeout);
  // For the benchmark that compares the transports.
  Image capture(WindowId frame, const PixelRect& wanted, std::chrono::steady_clock::duration timeout,
                CaptureTransport transport);

 private:
  struct Segment;
  std::unique_ptr<Segment> takeSegment(std::size_t bytes, std::chrono::steady_clock::time_point deadline);
  void giveBack(std::unique_ptr<Segment> segment);

  XConnection& x_;
  std::once_flag redirected_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Segment>> idle_;
  bool sharedMemoryRefused_ = false;
};

// Rows of the server's 32-bit pixels (blue, green, red, alpha/pad, in memory order) as RGBA, cut to
// `crop` (in the pixmap's pixels, `stride` bytes a row); depth 24 pixels are opaque.
Image imageFromPixels(const std::uint8_t* pixels, std::size_t stride, int depth, const PixelRect& crop);

}  // namespace lumora::platform::x11
