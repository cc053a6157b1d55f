#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/capture/screenshot_service.h"
#include "engine/enumeration/window_enumerator.h"
#include "engine/model/captured_window.h"
#include "engine/repository/window_repository.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/task.h"

namespace vitrail {

// Which real user windows an application has right now, as complete records with a fresh or
// reused image. Two halves: the screen-capture half pairs the capture service's on-screen windows
// with their accessibility elements; the accessibility half walks the application's accessibility
// windows (brute-force scan included), ties each to a window-list row and applies the enumeration
// rules. Windows found by the first half are left out of the second.
//
// Reads the store for creation times, interaction times and images of known windows, and never
// writes it: the tracker merges the records. Keeps no state between calls; copies run
// concurrently for different applications, and every accessibility call of every copy is made on
// the one discovery queue (discovery_queue.h), never on the caller's executor.
struct WindowDiscovery {
  // How long the capture service may take to list its windows.
  static constexpr lumora::runtime::Duration kShareableContentTimeLimit = lumora::runtime::seconds(10);
  // How long building all records of one half may take.
  static constexpr lumora::runtime::Duration kBuildTimeLimit = lumora::runtime::seconds(10);
  // Records built at the same time within one half.
  static constexpr std::size_t kConcurrentBuilds = 4;

  std::shared_ptr<WindowRepository> repository;
  // Its `headless` flag goes with every capture (which then fails); whether the screen-capture
  // half runs at all is the engine's headless mode and cached screen-recording answer.
  ScreenshotService screenshotService;
  WindowEnumerator enumerator;

  // Every window: the screen-capture records first, then the accessibility records.
  lumora::runtime::Task<std::vector<CapturedWindow>> discoverWindows(
      lumora::platform::RunningApplicationPtr application) const;

  // Only windows the store does not hold yet; nothing at all, without any accessibility call,
  // when the window list shows no window that the store does not already hold.
  lumora::runtime::Task<std::vector<CapturedWindow>> discoverNew(
      lumora::platform::RunningApplicationPtr application) const;
};

}  // namespace vitrail
