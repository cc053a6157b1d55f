#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "engine/model/capture_options.h"
#include "engine/model/identifiers.h"
#include "platform/image.h"
#include "runtime/task.h"

namespace vitrail {

// Captures window images through the window server. A capture needs the process's cached
// screen-recording answer to be yes, and never happens while this service or the engine as a
// whole is headless. The discovery holds one; the facade keeps its `headless` flag equal to the
// engine-wide headless mode.
struct ScreenshotService {
  // Clip-free, at the window server's efficient resolution.
  static constexpr CaptureOptions captureOptions{CaptureOptions::ignoreClipping, CaptureOptions::efficientResolution};

  bool headless = false;

  // The window's image. Throws ScreenshotErrorException: permissionDenied (before any window
  // server call) without permission or when headless, captureFailure when the window server
  // gives no image (the window is gone or cannot be captured). Synchronous and thread-safe.
  lumora::platform::Image captureWindow(WindowID id) const;

  // The images of the windows that could be captured, by window id, with at most
  // `concurrencyLimit` captures at a time (a limit of 0 counts as 1). Windows that fail are
  // left out; without permission, or when headless, the map is empty. Never throws. The batch
  // is of this service as it is now: the task keeps its own copy.
  lumora::runtime::Task<std::map<WindowID, lumora::platform::Image>> captureBatch(std::vector<WindowID> ids,
                                                                                  std::size_t concurrencyLimit) const;

 private:
  static lumora::runtime::Task<std::map<WindowID, lumora::platform::Image>> captureBatchWith(
      ScreenshotService service, std::vector<WindowID> ids, std::size_t concurrencyLimit);

  bool mayCapture() const;
};

}  // namespace vitrail
