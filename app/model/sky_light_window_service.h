#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "engine/model/captured_window.h"
#include "platform/private_window_server/private_window_server.h"

namespace lumora::app {

// Answers the window list's questions about Spaces and the window server's stacking order
// through the private window-server calls. Every answer is read anew; a call that fails or
// returns something unexpected reads as no Spaces or no order. Main thread only.
class SkyLightWindowService {
 public:
  // Windows the window server does not list sort after every listed one.
  static constexpr std::size_t kUnlistedRank = 9999;
  // The window-list options of the order query: every window on the given Spaces.
  static constexpr std::uint32_t kWindowListOptions = 7;

  // The application's instance, made on first use; it lives for the whole process.
  static SkyLightWindowService& shared();
  // Reads the window server's main connection of the current platform.
  SkyLightWindowService();

  // The Space ids of every display, display by display, in the order reported.
  std::vector<std::uint64_t> allSpaceIDs() const;
  // The Space each display currently shows.
  std::set<std::uint64_t> currentSpaceIDs() const;
  // The same records, front to back as the window server stacks them over all Spaces (a stable
  // sort); records it does not list keep their order after the listed ones. Unchanged when the
  // window server lists none of them.
  std::vector<vitrail::CapturedWindow> orderedByWindowServer(std::vector<vitrail::CapturedWindow> windows) const;

  const platform::ConnectionID connection;
};

}  // namespace lumora::app
