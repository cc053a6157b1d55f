#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/sky_light_loader.h"
#include "platform/accessibility.h"

namespace lumora::app {

// Finds a window's accessibility element by its window number without the application's
// "AXWindows", which leaves out windows on other Spaces: it names the process's elements one by
// one through remote tokens and keeps those that are windows. Synchronous; main thread only.
class AXBruteForceService {
 public:
  // Element ids tried, from 0: applications number their windows' elements low.
  static constexpr std::uint64_t kElementIDCount = 1000;

  // The process's window elements in ascending element-id order; none without the remote-token
  // function.
  static std::vector<platform::Element> windowElements(platform::Pid pid,
                                                       const SkyLightLoader& loader = SkyLightLoader::shared());
  // The first of those whose window number is `windowID`.
  static std::optional<platform::Element> elementForWindow(platform::WindowNumber windowID, platform::Pid pid,
                                                           const SkyLightLoader& loader = SkyLightLoader::shared());
};

}  // namespace lumora::app
