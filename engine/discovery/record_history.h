#pragma once

#include <optional>
#include <unordered_set>

#include "engine/capture/screenshot_service.h"
#include "engine/model/captured_window.h"
#include "engine/model/identifiers.h"
#include "engine/repository/window_repository.h"
#include "platform/image.h"
#include "runtime/clock.h"

namespace vitrail {

// What the record builders consult besides the window itself.
struct BuildContext {
  const WindowRepository& repository;
  const ScreenshotService& screenshotService;
  // Windows whose stored image is still young enough to keep.
  const std::unordered_set<WindowID>& fresh;
};

// What a freshly built record takes over from the store and how it gets its image, the same for
// records built from screen capture and from accessibility.
struct RecordHistory {
  lumora::runtime::WallTime creationTime;
  lumora::runtime::WallTime lastInteractionTime;
  // Null, with no timestamp, when there is no image.
  lumora::platform::Image preview;
  std::optional<lumora::runtime::WallTime> previewTimestamp;

  // Times come from the stored record of the window, or are now for a window seen for the first
  // time. A fresh window keeps its stored image without a capture; any other is captured, and
  // keeps its stored image (if any) when the capture fails.
  static RecordHistory of(WindowID windowID, const BuildContext& context);

  void applyPreviewTo(CapturedWindow& record) const;
};

}  // namespace vitrail
