#pragma once

#include <string>

#include <QUrl>

#include "runtime/clock.h"

namespace lumora::app {

// What the build fixes about updates: the feed's address, the key that signs packages, how often
// to check in the background and the version being built. Set through the CMake cache variables
// LUMORA_UPDATE_FEED_URL, LUMORA_UPDATE_PUBLIC_KEY and LUMORA_UPDATE_CHECK_INTERVAL_HOURS
// (docs/updates.md); nothing here comes from the person using the application.
struct UpdateConfiguration {
  QUrl feedURL;
  // Base64 Ed25519 public key; empty in builds made without one, which then refuse every update.
  std::string publicKey;
  runtime::Duration checkInterval{};
  std::string currentVersion;

  static UpdateConfiguration fromBuild();
};

}  // namespace lumora::app
