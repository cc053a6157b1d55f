#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include "app/shell/update/appcast.h"
#include "app/shell/update/update_installer.h"
#include "app/shell/update/update_transfer.h"
#include "app/shell/update/version_compare.h"
#include "runtime/clock.h"
#include "runtime/subject.h"

class QNetworkAccessManager;

namespace lumora::app {

struct ReleaseNotes {
  enum class Status { none, loading, loaded, failed };
  Status status = Status::none;
  std::string text = {};
  bool isHtml = false;
  friend bool operator==(const ReleaseNotes&, const ReleaseNotes&) = default;
};

// What the updater is doing; the update dialog shows each of these.
namespace update_state {
struct Idle {};
struct Checking {};
struct UpToDate {
  std::string currentVersion;
};
struct Available {
  AppcastItem item;
  ReleaseNotes notes;
};
struct Downloading {
  AppcastItem item;
  std::int64_t received = 0;
  std::int64_t total = 0;
};
// The package is downloaded, its length and signature checked.
struct ReadyToInstall {
  AppcastItem item;
  std::filesystem::path package;
};
struct Installing {
  AppcastItem item;
};
// The new version is in place; it runs from the next start.
struct Installed {
  AppcastItem item;
};
// The install folder may not be replaced, so the folder holding the verified package was opened
// for the person to install it by hand.
struct ShownInFolder {
  AppcastItem item;
  std::filesystem::path folder;
};
struct Failed {
  std::string message;
};
}  // namespace update_state

using UpdaterState =
    std::variant<update_state::Idle, update_state::Checking, update_state::UpToDate, update_state::Available,
                 update_state::Downloading, update_state::ReadyToInstall, update_state::Installing,
                 update_state::Installed, update_state::ShownInFolder, update_state::Failed>;

// Checks the update feed and its Ed25519 signature, offers only a version newer than the running
// one, downloads it into a private folder, checks its length and Ed25519 signature, and only then
// lets it be installed. A download that fails any check is deleted; nothing unverified is ever
// unpacked, run or kept. Main thread only.
class Updater {
 public:
  struct Settings {
    QUrl feedURL;
    // Base64 Ed25519 public key that signs the packages.
    std::string publicKey;
    // This build's version and the system's; the system version decides which items apply.
    std::string currentVersion;
    std::string systemVersion;
    // Private to the updater: emptied at each download.
    std::filesystem::path downloadFolder;
    // The folder the application runs from, which an install replaces.
    std::filesystem::path installFolder;
    runtime::Duration answerTimeout = kAnswerTimeout;
    std::function<bool(const std::filesystem::path&)> canReplaceFolder = UpdateInstaller::canReplace;
  };

  // A background check keeps quiet about a version the person chose to skip.
  enum class CheckKind { user, background };

  static constexpr runtime::Duration kAnswerTimeout = std::chrono::seconds(30);
  static constexpr std::int64_t kMaxFeedBytes = 1 << 20;
  // A signature is 88 characters of base64; the rest leaves room for line breaks.
  static constexpr std::int64_t kMaxFeedSignatureBytes = 1024;
  static constexpr std::int64_t kMaxReleaseNotesBytes = 1 << 20;
  static inline const std::string kSkippedVersionKey = "LumoraSkippedUpdateVersion";

  // Throws std::invalid_argument when `currentVersion` is no version number.
  explicit Updater(Settings settings);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  const UpdaterState& state() const { return state_; }
  // Every new state, sent synchronously once it is in place.
  runtime::Subject<UpdaterState>& stateChanges() { return stateChanges_; }
  // Checking, downloading or installing.
  bool isBusy() const;

  // Each of these does nothing outside the states it names.
  // Any state but a busy one.
  void checkForUpdates(CheckKind kind = CheckKind::user);
  // Available.
  void downloadUpdate();
  void skipVersion();
  // ReadyToInstall: replaces the install folder, or opens the package's folder when this process
  // may not replace it.
  void installUpdate();
  void showPackageInFolder();
  // Stops a check or download (not an install) and returns to idle.
  void dismiss();

  const Settings& settings() const { return settings_; }

 private:
  void setState(UpdaterState state);
  void fail(const std::string& message);
  // Throws UpdateError when the build's feed address or signing key is unusable.
  void requireConfiguration() const;
  std::unique_ptr<UpdateTransfer> startTransfer(const std::string& url, std::int64_t maxBytes,
                                                UpdateTransfer::Handlers handlers);
  void feedArrived(const std::optional<std::string>& error);
  void feedSignatureArrived(const std::optional<std::string>& error);
  // Throws UpdateError unless the feed's signature arrived and is the build's key's signature of
  // the feed's exact bytes.
  void verifyFeed(const std::optional<std::string>& signatureError) const;
  void fetchReleaseNotes(const AppcastItem& item);
  void releaseNotesArrived(const std::optional<std::string>& error);
  void startDownload(const AppcastItem& item);
  void savePart(const QByteArray& chunk);
  void downloadEnded(const std::optional<std::string>& error);
  // Throws UpdateError unless `file` is the item's package, byte for byte, signed with the
  // build's key.
  void verifyPackage(const std::filesystem::path& file, const AppcastItem& item) const;
  void installEnded(const std::optional<std::string>& error);
  void openFolder(const std::filesystem::path& folder) const;
  void stopTransfers();
  void discardDownload();
  std::filesystem::path partPath() const;

  Settings settings_;
  Version currentVersion_;
  UpdateOrigin origin_;
  std::unique_ptr<QNetworkAccessManager> network_;
  UpdaterState state_;
  runtime::Subject<UpdaterState> stateChanges_;
  CheckKind checkKind_ = CheckKind::user;
  std::unique_ptr<UpdateTransfer> transfer_;
  QByteArray feed_;
  QByteArray feedSignature_;
  std::unique_ptr<UpdateTransfer> notesTransfer_;
  QByteArray notes_;
  QFile part_;
  std::unique_ptr<UpdateInstaller> installer_;
};

}  // namespace lumora::app
