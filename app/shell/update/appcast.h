#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

namespace lumora::app {

// The namespace of the update feed's own elements and attributes (docs/updates.md).
inline constexpr const char* kAppcastNamespace = "https://brightwell.software/xmlns/lumora-update/1";

// One version the update feed offers.
struct AppcastItem {
  std::string title;
  // The version that is compared, and the one people read (the version when none is given).
  std::string version;
  std::string displayVersion;
  // Empty when every system will do.
  std::string minimumSystemVersion;
  // Empty when the item has no release notes.
  std::string releaseNotesLink;
  std::string packageURL;
  std::uint64_t length = 0;
  // Base64 Ed25519 signature of the package's bytes.
  std::string edSignature;

  friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

// Reads an RSS update feed. Throws UpdateError naming the line and column of the first fault:
// XML that is not well formed, a document that is no RSS feed, an item without a package, or a
// field that is missing or not what it must be.
std::vector<AppcastItem> parseAppcast(const QByteArray& xml);

// The newest item whose minimum system version `systemVersion` meets. A system version that is
// not a version number meets only items without a minimum.
std::optional<AppcastItem> newestApplicableItem(const std::vector<AppcastItem>& items,
                                                const std::string& systemVersion);

}  // namespace lumora::app
