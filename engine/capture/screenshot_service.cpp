#include "engine/capture/screenshot_service.h"

#include <optional>
#include <utility>

#include "engine/capture/hardware_capture.h"
#include "engine/model/errors.h"
#include "engine/permissions/headless_mode.h"
#include "engine/permissions/screen_recording_answer.h"
#include "runtime/bounded_concurrent_map.h"

namespace vitrail {
namespace {

using lumora::platform::Image;
using lumora::runtime::Task;

// Takes everything by value, so a child holds all it needs while it runs.
Task<std::optional<std::pair<WindowID, Image>>> captureOrNothing(ScreenshotService service, WindowID id) {
  try {
    co_return std::pair{id, service.captureWindow(id)};
  } catch (const ScreenshotErrorException&) {
    co_return std::nullopt;
  }
}

}  // namespace

bool ScreenshotService::mayCapture() const {
  // Headless is tested first so that a headless engine never even asks the platform.
  return !headless && !headlessMode() && ScreenRecordingAnswer::cached();
}

Image ScreenshotService::captureWindow(WindowID id) const {
  if (!mayCapture()) throw ScreenshotErrorException(ScreenshotError::permissionDenied);
  std::optional<std::vector<Image>> images = cgsHardwareCaptureWindows({id}, captureOptions);
  if (!images || images->empty()) throw ScreenshotErrorException(ScreenshotError::captureFailure);
  return images->front();
}

Task<std::map<WindowID, Image>> ScreenshotService::captureBatch(std::vector<WindowID> ids,
                                                                std::size_t concurrencyLimit) const {
  // The task starts when awaited, maybe after this service went: it works on a copy.
  return captureBatchWith(*this, std::move(ids), concurrencyLimit);
}

Task<std::map<WindowID, Image>> ScreenshotService::captureBatchWith(ScreenshotService service,
                                                                    std::vector<WindowID> ids,
                                                                    std::size_t concurrencyLimit) {
  std::map<WindowID, Image> images;
  if (!service.mayCapture()) co_return images;
  auto captureOne = [service](const WindowID& id) { return captureOrNothing(service, id); };
  for (auto& [id, image] :
       co_await lumora::runtime::boundedConcurrentMap(std::move(ids), concurrencyLimit, captureOne)) {
    images.emplace(id, std::move(image));
  }
  co_return images;
}

}  // namespace vitrail
