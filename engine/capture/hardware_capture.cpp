/*
 * Asks the window server's private hardware capture for all the given windows in one call on the
 * main connection, and unpacks the returned array into images in the same order.
 */
#include "engine/capture/hardware_capture.h"

#include "platform/platform.h"

namespace vitrail {

std::optional<std::vector<lumora::platform::Image>> cgsHardwareCaptureWindows(const std::vector<WindowID>& windows,
                                                                              CaptureOptions options) {
  if (windows.empty()) return std::nullopt;
  lumora::platform::PrivateWindowServer& server = lumora::platform::current().privateWindowServer();
  std::optional<lumora::platform::Array> captured = server.hwCaptureWindowList(
      server.mainConnectionID(), windows, static_cast<std::uint32_t>(windows.size()), options.rawValue());
  if (!captured) return std::nullopt;

  std::vector<lumora::platform::Image> images;
  images.reserve(captured->size());
  for (const lumora::platform::Value& value : *captured) {
    const lumora::platform::Image* image = value.image();
    // One entry that is not an image, or an empty image, discards the whole result rather than
    // returning fewer images.
    if (image == nullptr || *image == nullptr) return std::nullopt;
    images.push_back(*image);
  }
  return images;
}

}  // namespace vitrail
