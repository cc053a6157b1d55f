#include "app/shell/update/update_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "app/shell/update/package_archive.h"
#include "app/shell/update/update_error.h"

namespace lumora::app {
namespace fs = std::filesystem;
namespace {

// Ending a stopped unpack is a matter of milliseconds; this only bounds a stuck one.
constexpr int kStopWaitMilliseconds = 3000;
// mkdtemp fills these with letters and digits.
constexpr std::string_view kRandomPart = "XXXXXX";

QString qtPath(const fs::path& path) { return QString::fromStdString(path.string()); }

std::error_code lastError() { return {errno, std::generic_category()}; }

// The folder without a trailing separator, so that it has a name and a parent.
fs::path folderPath(const fs::path& folder) {
  const fs::path normal = folder.lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

// The start of the hidden names the installer gives folders beside `installFolder`.
std::string stagingPrefix(const fs::path& installFolder) {
  return "." + installFolder.filename().string() + ".update-";
}

bool isStagingName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kRandomPart.size() || !name.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// A new, empty, hidden folder beside `installFolder`, so that the swap stays within one folder.
fs::path makeStagingFolder(const fs::path& installFolder) {
  std::string pattern =
      (installFolder.parent_path() / (stagingPrefix(installFolder) + std::string(kRandomPart))).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw UpdateError("Could not prepare the update beside " + installFolder.string() + ": " + lastError().message() +
                      ".");
  }
  return pattern;
}

std::span<const std::uint8_t> mapped(QFile& file) {
  if (file.size() == 0) return {};
  const uchar* bytes = file.map(0, file.size());
  if (bytes == nullptr)
    throw UpdateError("Could not read the update package: " + file.errorString().toStdString() + ".");
  return {bytes, static_cast<std::size_t>(file.size())};
}

// The package's archive, decompressed into a file beside it and checked entry by entry.
std::unique_ptr<QTemporaryFile> checkedArchive(const fs::path& package) {
  QFile compressed(qtPath(package));
  if (!compressed.open(QIODevice::ReadOnly)) {
    throw UpdateError("Could not read the update package: " + compressed.errorString().toStdString() + ".");
  }
  auto archive = std::make_unique<QTemporaryFile>(qtPath(package.parent_path() / "unpacking-XXXXXX.tar"));
  if (!archive->open()) {
    throw UpdateError("Could not unpack the update: " + archive->errorString().toStdString() + ".");
  }
  package_archive::decompress(mapped(compressed), *archive);
  if (!archive->flush())
    throw UpdateError("Could not unpack the update: " + archive->errorString().toStdString() + ".");
  package_archive::checkEntries(mapped(*archive));
  return archive;
}

// What tar needs and nothing inherited: no TAR_OPTIONS, no PATH of the person's choosing.
QProcessEnvironment tarEnvironment() {
  QProcessEnvironment environment;
  environment.insert("PATH", "/usr/bin:/bin");
  environment.insert("LC_ALL", "C");
  return environment;
}

// Writes everything below `folder` to the disk, so that a crash after the swap cannot leave a
// new version of empty files in place.
std::error_code syncToDisk(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return lastError();
  const std::error_code error = ::syncfs(descriptor) == 0 ? std::error_code() : lastError();
  ::close(descriptor);
  return error;
}

// Makes the swap itself reach the disk; the new version is in place either way, so a failure
// only costs the guarantee after a crash.
void syncFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

QString firstLine(const QByteArray& text) {
  const QString line = QString::fromUtf8(text).trimmed().section('\n', 0, 0);
  return line.isEmpty() ? QString("tar ended with an error") : line;
}

}  // namespace

std::error_code exchangeFolders(const fs::path& a, const fs::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? std::error_code() : lastError();
}

std::error_code removeFolderTree(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  return error;
}

UpdateInstaller::UpdateInstaller(fs::path package, fs::path installFolder, Completion done, InstallFileSteps steps)
    : installFolder_(folderPath(installFolder)), steps_(std::move(steps)), done_(std::move(done)) {
  const QString& tar = tarProgram();
  if (tar.isEmpty()) throw UpdateError("The update cannot be installed: the program tar is not in /usr/bin or /bin.");
  archive_ = checkedArchive(package);
  staging_ = makeStagingFolder(installFolder_);
  process_ = new QProcess;
  process_->setProgram(tar);
  process_->setArguments(
      {"--extract", "--file=-", "--directory=" + qtPath(staging_), "--no-same-owner", "--no-same-permissions"});
  process_->setProcessEnvironment(tarEnvironment());
  process_->setStandardInputFile(archive_->fileName());
  process_->setStandardOutputFile(QProcess::nullDevice());
  QObject::connect(process_, &QProcess::finished, process_, [this](int exitCode, QProcess::ExitStatus status) {
    if (status == QProcess::NormalExit && exitCode == 0) {
      unpacked(std::nullopt);
    } else {
      unpacked(firstLine(process_->readAllStandardError()));
    }
  });
  QObject::connect(process_, &QProcess::errorOccurred, process_, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) unpacked(process_->errorString());
  });
  process_->start();
}

UpdateInstaller::~UpdateInstaller() {
  QObject::disconnect(process_, nullptr, nullptr, nullptr);
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(kStopWaitMilliseconds);
  }
  // The installer may end inside one of the process's own signals.
  process_->deleteLater();
  if (!staging_.empty()) remove(staging_);
}

const QString& UpdateInstaller::tarProgram() {
  static const QString program = [] {
    for (const char* candidate : {"/usr/bin/tar", "/bin/tar"}) {
      const QFileInfo file(QString::fromLatin1(candidate));
      if (file.isFile() && file.isExecutable()) return file.filePath();
    }
    return QString();
  }();
  return program;
}

bool UpdateInstaller::canReplace(const fs::path& installFolder) {
  const QFileInfo folder(qtPath(installFolder));
  const QFileInfo parent(qtPath(installFolder.parent_path()));
  std::error_code ignored;
  return folder.isDir() && folder.isWritable() && parent.isDir() && parent.isWritable() &&
         fs::is_regular_file(installFolder / kInstallMarker, ignored);
}

void UpdateInstaller::removeLeftovers(const fs::path& installFolder) {
  const fs::path folder = folderPath(installFolder);
  std::error_code failure;
  if (!fs::is_regular_file(folder / kInstallMarker, failure)) return;
  const std::string prefix = stagingPrefix(folder);
  std::vector<fs::path> leftovers;
  for (const auto& entry : fs::directory_iterator(folder.parent_path(), failure)) {
    struct stat info {};
    if (!isStagingName(entry.path().filename().string(), prefix)) continue;
    // A real folder of this user's: never a link, never someone else's.
    if (::lstat(entry.path().c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
      leftovers.push_back(entry.path());
    }
  }
  for (const fs::path& leftover : leftovers) {
    if (const std::error_code error = removeFolderTree(leftover)) {
      writeDiagnostic("[Updater] Could not remove what an interrupted install left at " + leftover.string() + ": " +
                      error.message() + ".");
    } else {
      writeDiagnostic("[Updater] Removed what an interrupted install left at " + leftover.string() + ".");
    }
  }
}

void UpdateInstaller::unpacked(const std::optional<QString>& tarFailure) {
  const std::optional<std::string> error =
      tarFailure ? QString("The update package could not be unpacked: %1.").arg(*tarFailure).toStdString() : swapIn();
  if (!staging_.empty()) remove(std::exchange(staging_, {}));
  archive_.reset();
  auto done = std::move(done_);
  if (done) done(error);
}

std::optional<std::string> UpdateInstaller::swapIn() {
  std::error_code failure;
  if (fs::is_empty(staging_, failure)) return "The update package is empty.";
  if (!fs::is_regular_file(fs::symlink_status(staging_ / kInstallMarker, failure))) {
    return std::string("The update package is not a Lumora 2 install folder (it has no ") + kInstallMarker + ").";
  }
  // The new folder takes the old one's permissions, when they can be read.
  const fs::file_status installed = fs::status(installFolder_, failure);
  if (!failure) fs::permissions(staging_, installed.permissions(), failure);
  if (const std::error_code error = syncToDisk(staging_)) {
    return "Could not write the new version to disk: " + error.message() + ". Lumora 2 was left as it was.";
  }
  if (const std::error_code error = steps_.exchange(staging_, installFolder_)) {
    return "Could not put the new version in place: " + error.message() + ". Lumora 2 was left as it was.";
  }
  syncFolder(installFolder_.parent_path());
  // The hidden folder now holds the old version.
  remove(std::exchange(staging_, {}));
  return std::nullopt;
}

void UpdateInstaller::remove(const fs::path& folder) const {
  if (const std::error_code error = steps_.removeFolder(folder)) {
    writeDiagnostic("[Updater] Could not remove " + folder.string() + ": " + error.message() +
                    "; it is removed at the next start.");
  }
}

}  // namespace lumora::app
