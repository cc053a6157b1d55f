/*
 * Drives one update through a state machine held in state_ and sent through stateChanges_ on every
 * change. A check loads the feed, then its .sig file, verifies the feed's Ed25519 signature
 * against the build's key and picks the newest applicable item. An item newer than the running
 * version becomes Available, and its release notes load in a second transfer. downloadUpdate
 * writes the package to download.part, checks its length and signature and renames it after its
 * version; installUpdate checks it again and hands it to an UpdateInstaller. The notes, download
 * and install handlers return early once the state has moved on, while the feed handlers rely on
 * stopTransfers destroying their transfer.
 */
#include "app/shell/update/updater.h"

#include <QNetworkAccessManager>

#include <span>
#include <stdexcept>

#include "app/diagnostics/diagnostic_output.h"
#include "app/shell/update/package_signature.h"
#include "app/shell/update/update_error.h"
#include "platform/platform.h"

namespace lumora::app {
namespace fs = std::filesystem;
using namespace update_state;

namespace {

// Throws std::invalid_argument rather than UpdateError, so a malformed current version fails the
// Updater's construction instead of ending in a Failed state.
Version parseCurrentVersion(const std::string& text) {
  auto version = Version::parse(text);
  if (!version) throw std::invalid_argument("the current version \"" + text + "\" is no version number");
  return *version;
}

// The version, reduced to characters that are safe in a file name.
std::string packageFileName(const std::string& version) {
  std::string safe = version;
  for (char& c : safe) {
    const bool plain =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
    // Example: version "2.1 beta/3" gives Lumora2-2.1_beta_3.tar.gz, so a slash or other character
    // from the feed cannot lead the file out of the download folder.
    if (!plain) c = '_';
  }
  return "Lumora2-" + safe + ".tar.gz";
}

std::optional<package_signature::Bytes> decodedKey(const std::string& publicKey) {
  // Decodes expecting kPublicKeyBytes bytes; an empty result makes requireConfiguration refuse
  // every check.
  return package_signature::decodeBase64(publicKey, package_signature::kPublicKeyBytes);
}

// Where the feed's signature lies: the feed's address with ".sig" added to its path.
QUrl feedSignatureURL(const QUrl& feed) {
  QUrl signature = feed;
  // The fragment is dropped and any query kept: a feed at /feed.xml?x=1#top gives
  // /feed.xml.sig?x=1.
  signature.setFragment({});
  signature.setPath(feed.path() + ".sig");
  return signature;
}

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
  // A view over the array's bytes without copying, usable only while that array stays unchanged.
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

Updater::Updater(Settings settings)
    : settings_(std::move(settings)),
      currentVersion_(parseCurrentVersion(settings_.currentVersion)),
      origin_(settings_.feedURL),
      network_(std::make_unique<QNetworkAccessManager>()) {}

Updater::~Updater() {
  // Transfers are stopped first so no handler runs on a half-destroyed updater, then a partial
  // download file is removed.
  stopTransfers();
  if (std::holds_alternative<Downloading>(state_)) discardDownload();
}

bool Updater::isBusy() const {
  return std::holds_alternative<Checking>(state_) || std::holds_alternative<Downloading>(state_) ||
         std::holds_alternative<Installing>(state_);
}

void Updater::setState(UpdaterState state) {
  state_ = std::move(state);
  // A copy: a subscriber may change the state while others still read this one.
  const UpdaterState sent = state_;
  stateChanges_.send(sent);
}

void Updater::fail(const std::string& message) {
  // Each failure goes to diagnostics before subscribers see the Failed state.
  writeDiagnostic("[Updater] " + message);
  setState(Failed{message});
}

void Updater::requireConfiguration() const {
  // Tested at each check rather than at construction, so a build with a bad feed or key starts
  // normally and reports Failed when it checks.
  if (!isWebAddress(settings_.feedURL)) throw UpdateError("This build of Lumora 2 has no valid update feed address.");
  if (isPlainHttpBeyondThisComputer(settings_.feedURL)) {
    throw UpdateError("This build of Lumora 2 checks for updates over plain http (" +
                      settings_.feedURL.toDisplayString().toStdString() +
                      "), which anyone on the network could alter; updates come only over https.");
  }
  if (!decodedKey(settings_.publicKey)) {
    throw UpdateError("This build of Lumora 2 has no valid update signing key, so updates cannot be verified.");
  }
}

std::unique_ptr<UpdateTransfer> Updater::startTransfer(const std::string& url, std::int64_t maxBytes,
                                                       UpdateTransfer::Handlers handlers) {
  return std::make_unique<UpdateTransfer>(*network_, origin_, QUrl(QString::fromStdString(url)),
                                          UpdateTransfer::Limits{maxBytes, settings_.answerTimeout},
                                          std::move(handlers));
}

// --- Checking ---

void Updater::checkForUpdates(CheckKind kind) {
  // A request while busy starts nothing new.
  if (isBusy()) {
    // The person asking while a background check runs gets that check's answer as theirs.
    if (kind == CheckKind::user && std::holds_alternative<Checking>(state_)) checkKind_ = CheckKind::user;
    return;
  }
  // Also stops release notes still loading for an earlier Available state, which isBusy does not
  // count.
  stopTransfers();
  checkKind_ = kind;
  feed_.clear();
  // Checking is sent before the configuration test, so subscribers see Checking and then Failed
  // when the build is misconfigured.
  setState(Checking{});
  try {
    requireConfiguration();
    // The body gathers in feed_, and nothing in it is trusted until its signature has arrived and
    // matched.
    transfer_ = startTransfer(settings_.feedURL.toString().toStdString(), kMaxFeedBytes,
                              {[this](const QByteArray& chunk) { feed_.append(chunk); },
                               [this](const std::optional<std::string>& error) { feedArrived(error); }});
  } catch (const UpdateError& error) {
    fail(error.what());
  }
}

void Updater::feedArrived(const std::optional<std::string>& error) {
  transfer_.reset();
  // A feed that did not load ends the check without fetching its signature.
  if (error) return fail(*error);
  feedSignature_.clear();
  try {
    transfer_ = startTransfer(feedSignatureURL(settings_.feedURL).toString().toStdString(), kMaxFeedSignatureBytes,
                              {[this](const QByteArray& chunk) { feedSignature_.append(chunk); },
                               [this](const std::optional<std::string>& failure) { feedSignatureArrived(failure); }});
  } catch (const UpdateError& refused) {
    fail(refused.what());
  }
}

void Updater::feedSignatureArrived(const std::optional<std::string>& error) {
  transfer_.reset();
  std::optional<AppcastItem> newest;
  try {
    // A signature that failed to load becomes a refusal inside verifyFeed, so it ends the check
    // the same way as a bad signature.
    verifyFeed(error);
    // The feed is parsed only after its signature matched.
    newest = newestApplicableItem(parseAppcast(feed_), settings_.systemVersion);
  } catch (const UpdateError& refused) {
    return fail(refused.what());
  }
  // No applicable item, or one no newer than the running build, both report UpToDate with the
  // running version.
  if (!newest || *Version::parse(newest->version) <= currentVersion_) {
    return setState(UpToDate{settings_.currentVersion});
  }
  // A skipped version counts only for background checks; a check asked for by hand still offers
  // it. Hitting it gives Idle, so the window stays closed.
  if (checkKind_ == CheckKind::background) {
    const platform::Value skipped = platform::current().userDefaults().object(kSkippedVersionKey);
    if (skipped.string() && *skipped.string() == newest->version) return setState(Idle{});
  }
  const bool hasNotes = !newest->releaseNotesLink.empty();
  // Notes start as loading only when the item names a link; otherwise their status is none and no
  // second transfer starts.
  setState(Available{*newest, ReleaseNotes{hasNotes ? ReleaseNotes::Status::loading : ReleaseNotes::Status::none}});
  if (hasNotes) fetchReleaseNotes(*newest);
}

void Updater::verifyFeed(const std::optional<std::string>& signatureError) const {
  const std::string address = feedSignatureURL(settings_.feedURL).toDisplayString().toStdString();
  if (signatureError) {
    throw UpdateError("The update feed was refused: its signature could not be loaded from " + address + ". " +
                      *signatureError);
  }
  const auto signature =
      package_signature::decodeBase64(feedSignature_.toStdString(), package_signature::kSignatureBytes);
  if (!signature) {
    throw UpdateError("The update feed was refused: " + address + " holds no Ed25519 signature in base64.");
  }
  const auto key = decodedKey(settings_.publicKey);
  // Verified over the exact bytes received, before any parsing.
  if (!key || !package_signature::verify(bytesOf(feed_), *signature, *key)) {
    throw UpdateError("The update feed was refused: its signature does not match this build's signing key.");
  }
}

void Updater::fetchReleaseNotes(const AppcastItem& item) {
  notes_.clear();
  try {
    // Kept in notesTransfer_ so transfer_ stays free; downloadUpdate and dismiss stop it through
    // stopTransfers.
    notesTransfer_ = startTransfer(item.releaseNotesLink, kMaxReleaseNotesBytes,
                                   {[this](const QByteArray& chunk) { notes_.append(chunk); },
                                    [this](const std::optional<std::string>& error) { releaseNotesArrived(error); }});
  } catch (const UpdateError& refused) {
    // A refused notes link, such as one on another host, only marks the notes failed; the update
    // stays Available.
    releaseNotesArrived(std::string(refused.what()));
  }
}

void Updater::releaseNotesArrived(const std::optional<std::string>& error) {
  // Read before the reset, because the content type lives on the transfer's reply.
  const bool isHtml = notesTransfer_ && notesTransfer_->contentType().contains("html", Qt::CaseInsensitive);
  notesTransfer_.reset();
  const auto* available = std::get_if<Available>(&state_);
  // When the state has left Available there is nothing to attach the notes to.
  if (!available) return;
  ReleaseNotes notes{ReleaseNotes::Status::failed};
  // Decoded as UTF-8 whatever the server declared; isHtml records only whether it declared HTML.
  if (!error) notes = ReleaseNotes{ReleaseNotes::Status::loaded, QString::fromUtf8(notes_).toStdString(), isHtml};
  // Sending Available again is how subscribers learn that the notes arrived or failed.
  setState(Available{available->item, std::move(notes)});
}

// --- Downloading ---

void Updater::downloadUpdate() {
  const auto* available = std::get_if<Available>(&state_);
  if (!available) return;
  // Copied because available points into state_, which startDownload replaces.
  const AppcastItem item = available->item;
  stopTransfers();
  try {
    startDownload(item);
  } catch (const UpdateError& error) {
    discardDownload();
    fail(error.what());
  }
}

fs::path Updater::partPath() const { return settings_.downloadFolder / "download.part"; }

void Updater::startDownload(const AppcastItem& item) {
  const fs::path& folder = settings_.downloadFolder;
  try {
    fs::create_directories(folder);
    // The folder is limited to its owner before anything is written there.
    fs::permissions(folder, fs::perms::owner_all);
    // Leftovers of an earlier run (a download cut short by a crash) go before anything new comes.
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  } catch (const fs::filesystem_error& error) {
    throw UpdateError("Could not prepare the download folder " + folder.string() + ": " + error.code().message() + ".");
  }
  part_.setFileName(QString::fromStdString(partPath().string()));
  if (!part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw UpdateError("Could not save the update: " + part_.errorString().toStdString() + ".");
  }
  // The feed's length is both the progress total and the transfer's byte limit, so a server
  // sending more is cut off.
  setState(Downloading{item, 0, static_cast<std::int64_t>(item.length)});
  transfer_ = startTransfer(item.packageURL, static_cast<std::int64_t>(item.length),
                            {[this](const QByteArray& chunk) { savePart(chunk); },
                             [this](const std::optional<std::string>& error) { downloadEnded(error); }});
}

void Updater::savePart(const QByteArray& chunk) {
  auto* downloading = std::get_if<Downloading>(&state_);
  // Chunks arriving after the state left Downloading are dropped.
  if (!downloading) return;
  if (part_.write(chunk) != chunk.size()) {
    const std::string reason = part_.errorString().toStdString();
    // Destroying the transfer here is allowed because the data handler is the last thing the
    // transfer does in that turn.
    stopTransfers();
    discardDownload();
    return fail("Could not save the update: " + reason + ".");
  }
  // Progress is sent again with every chunk.
  setState(Downloading{downloading->item, downloading->received + chunk.size(), downloading->total});
}

void Updater::downloadEnded(const std::optional<std::string>& error) {
  transfer_.reset();
  const auto* downloading = std::get_if<Downloading>(&state_);
  if (!downloading) return;
  const AppcastItem item = downloading->item;
  // Closed before the checks so everything written is in the file that file_size and map read.
  part_.close();
  try {
    // A transfer error takes the same path as a failed check, so the part file is removed either
    // way.
    if (error) throw UpdateError(*error);
    verifyPackage(partPath(), item);
  } catch (const UpdateError& failure) {
    discardDownload();
    return fail(failure.what());
  }
  const fs::path package = settings_.downloadFolder / packageFileName(item.version);
  std::error_code failure;
  // Renamed only after the checks, so a file under the package name has passed length and
  // signature once.
  fs::rename(partPath(), package, failure);
  if (failure) {
    discardDownload();
    return fail("Could not save the update: " + failure.message() + ".");
  }
  setState(ReadyToInstall{item, package});
}

void Updater::verifyPackage(const fs::path& file, const AppcastItem& item) const {
  std::error_code failure;
  const std::uintmax_t size = fs::file_size(file, failure);
  if (failure) throw UpdateError("Could not read the downloaded update: " + failure.message() + ".");
  // Only the exact length from the feed is accepted; shorter and longer files are both refused.
  if (size < item.length) {
    throw UpdateError("The download is incomplete: received " + std::to_string(size) + " of " +
                      std::to_string(item.length) + " bytes. It was deleted.");
  }
  if (size > item.length) {
    throw UpdateError("The download is longer than the update feed says (" + std::to_string(size) + " instead of " +
                      std::to_string(item.length) + " bytes). It was deleted.");
  }
  QFile package(QString::fromStdString(file.string()));
  // The file is mapped rather than read into memory; the mapping goes with package at the end of
  // this function.
  const uchar* bytes = package.open(QIODevice::ReadOnly) ? package.map(0, static_cast<qint64>(size)) : nullptr;
  if (!bytes) throw UpdateError("Could not read the downloaded update: " + package.errorString().toStdString() + ".");
  const auto signature = package_signature::decodeBase64(item.edSignature, package_signature::kSignatureBytes);
  const auto key = decodedKey(settings_.publicKey);
  // A missing or malformed signature or an unusable key fails with the same message as a mismatch.
  if (!signature || !key ||
      !package_signature::verify(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)), *signature,
                                 *key)) {
    throw UpdateError("The update's signature does not match this build's signing key. The download was deleted.");
  }
}

void Updater::discardDownload() {
  part_.close();
  std::error_code ignored;
  // Errors are ignored: the part file may already be gone, for example after its rename to the
  // package name.
  fs::remove(partPath(), ignored);
}

// --- Installing ---

void Updater::installUpdate() {
  const auto* ready = std::get_if<ReadyToInstall>(&state_);
  if (!ready) return;
  const AppcastItem item = ready->item;
  const fs::path package = ready->package;
  std::error_code ignored;
  try {
    // Again: the file has waited on disk since it was checked.
    verifyPackage(package, item);
  } catch (const UpdateError& error) {
    // A package that no longer verifies is deleted so it is not offered again.
    fs::remove(package, ignored);
    return fail(error.what());
  }
  // When the folder cannot be replaced, the package's folder is opened instead and the state
  // records where it lies.
  if (!settings_.canReplaceFolder(settings_.installFolder)) {
    openFolder(package.parent_path());
    return setState(ShownInFolder{item, package.parent_path()});
  }
  try {
    installer_ = std::make_unique<UpdateInstaller>(
        package, settings_.installFolder, [this](const std::optional<std::string>& error) { installEnded(error); });
  } catch (const UpdateError& error) {
    return fail(error.what());
  }
  // Installing is set only after the installer was made, so a throwing constructor goes from
  // ReadyToInstall straight to Failed.
  setState(Installing{item});
}

void Updater::installEnded(const std::optional<std::string>& error) {
  installer_.reset();
  const auto* installing = std::get_if<Installing>(&state_);
  if (!installing) return;
  if (error) return fail(*error);
  const AppcastItem item = installing->item;
  std::error_code ignored;
  // The package is removed only after a successful install; after a failed one it stays in the
  // download folder.
  fs::remove(settings_.downloadFolder / packageFileName(item.version), ignored);
  setState(Installed{item});
}

void Updater::showPackageInFolder() {
  if (const auto* ready = std::get_if<ReadyToInstall>(&state_)) openFolder(ready->package.parent_path());
}

void Updater::openFolder(const fs::path& folder) const {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
  // The folder is opened as a file: URL through the platform workspace.
  platform::current().workspace().openURL(url.toString().toStdString());
}

// --- Leaving ---

void Updater::skipVersion() {
  const auto* available = std::get_if<Available>(&state_);
  if (!available) return;
  // One key holds the skipped version, so each skip overwrites the previous one.
  platform::current().userDefaults().set(kSkippedVersionKey, available->item.version);
  dismiss();
}

void Updater::dismiss() {
  // An install is never interrupted: during Installing this changes nothing, and the install goes
  // on.
  if (std::holds_alternative<Installing>(state_)) return;
  stopTransfers();
  // Only a partial download is removed; a finished package in ReadyToInstall stays on disk.
  if (std::holds_alternative<Downloading>(state_)) discardDownload();
  setState(Idle{});
}

void Updater::stopTransfers() {
  // Destroying a transfer stops it without calling its onFinished, so none of these handlers runs
  // afterwards.
  transfer_.reset();
  notesTransfer_.reset();
}

}  // namespace lumora::app
