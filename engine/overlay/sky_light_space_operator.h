#pragma once

#include <optional>

#include "platform/private_window_server/private_window_server.h"

namespace vitrail {

// A private window-server Space at absolute level 400, above the lock screen, that windows can be
// moved into. Made on first use and kept for the life of the process; a failed creation is tried
// again on the next use. Main thread only.
class SkyLightSpaceOperator {
 public:
  static constexpr std::int32_t kSpaceLevel = 400;

  // Made on first use with the current platform's window server.
  static SkyLightSpaceOperator& shared();

  // Reads the main connection once.
  explicit SkyLightSpaceOperator(lumora::platform::PrivateWindowServer& server);

  // The Space, created now when there is none yet; none when the window server cannot make one.
  std::optional<lumora::platform::SpaceID> space();
  // Moves the window into the Space and out of every other; nothing without a Space.
  void moveWindow(lumora::platform::WindowNumber window);

  std::optional<lumora::platform::SpaceID> spaceID() const { return spaceID_; }

 private:
  std::optional<lumora::platform::SpaceID> createSpace();

  lumora::platform::PrivateWindowServer& server_;
  lumora::platform::ConnectionID connection_;
  std::optional<lumora::platform::SpaceID> spaceID_;
};

}  // namespace vitrail
