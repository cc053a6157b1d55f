#include "app/shell/update/update_installer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/shell/update/update_error.h"

namespace lumora::app {
namespace fs = std::filesystem;
namespace {

// Ending a stopped unpack is a matter of milliseconds; this only bounds a stuck one.
constexpr int kStopWaitMilliseconds = 3000;

QString qtPath(const fs::path& path) { return QString::fromStdString(path.string()); }

// A new, empty, hidden folder beside `folder` (".<name>.<purpose>-XXXXXX"), so that renames
// between the two stay within one file system.
fs::path makeSiblingFolder(const fs::path& folder, const char* purpose) {
  QTemporaryDir sibling(qtPath(folder.parent_path() / ("." + folder.filename().string() + "." + purpose + "-XXXXXX")));
  if (!sibling.isValid()) {
    throw UpdateError(QString("Could not prepare the update beside %1: %2.")
                          .arg(qtPath(folder), sibling.errorString())
                          .toStdString());
  }
  sibling.setAutoRemove(false);
  return sibling.path().toStdString();
}

QString firstLine(const QByteArray& text) {
  const QString line = QString::fromUtf8(text).trimmed().section('\n', 0, 0);
  return line.isEmpty() ? QString("tar ended with an error") : line;
}

}  // namespace

UpdateInstaller::UpdateInstaller(fs::path package, fs::path installFolder, Completion done)
    : installFolder_(std::move(installFolder)), done_(std::move(done)) {
  const QString tar = QStandardPaths::findExecutable("tar");
  if (tar.isEmpty()) throw UpdateError("The update cannot be installed: the program tar was not found.");
  staging_ = makeSiblingFolder(installFolder_, "update");
  process_ = new QProcess;
  process_->setProgram(tar);
  process_->setArguments({"-x", "-z", "--no-same-owner", "-f", qtPath(package), "-C", qtPath(staging_)});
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
  removeStaging();
}

bool UpdateInstaller::canReplace(const fs::path& installFolder) {
  const QFileInfo folder(qtPath(installFolder));
  const QFileInfo parent(qtPath(installFolder.parent_path()));
  std::error_code ignored;
  return folder.isDir() && folder.isWritable() && parent.isDir() && parent.isWritable() &&
         fs::is_regular_file(installFolder / kInstallMarker, ignored);
}

void UpdateInstaller::unpacked(const std::optional<QString>& tarFailure) {
  const std::optional<std::string> error =
      tarFailure ? QString("The update package could not be unpacked: %1.").arg(*tarFailure).toStdString() : swapIn();
  removeStaging();
  auto done = std::move(done_);
  if (done) done(error);
}

std::optional<std::string> UpdateInstaller::swapIn() {
  std::error_code failure;
  if (fs::is_empty(staging_, failure)) return "The update package is empty.";
  if (!fs::is_regular_file(staging_ / kInstallMarker, failure)) {
    return std::string("The update package is not a Lumora 2 install folder (it has no ") + kInstallMarker + ").";
  }
  // The new folder takes the old one's permissions, when they can be read.
  const fs::file_status installed = fs::status(installFolder_, failure);
  if (!failure) fs::permissions(staging_, installed.permissions(), failure);
  fs::path aside;
  try {
    aside = makeSiblingFolder(installFolder_, "old");
  } catch (const UpdateError& error) {
    return error.what();
  }
  // Onto the empty folder just made: rename replaces an empty folder in one step.
  fs::rename(installFolder_, aside, failure);
  if (failure) {
    fs::remove(aside, failure);
    return "Could not move the installed version aside: " + failure.message() + ".";
  }
  fs::rename(staging_, installFolder_, failure);
  if (failure) {
    const std::string reason = failure.message();
    fs::rename(aside, installFolder_, failure);
    return "Could not put the new version in place: " + reason + ".";
  }
  staging_.clear();
  // The new version runs either way; a leftover hidden folder is all a failure here costs.
  fs::remove_all(aside, failure);
  return std::nullopt;
}

void UpdateInstaller::removeStaging() {
  if (staging_.empty()) return;
  std::error_code ignored;
  fs::remove_all(staging_, ignored);
  staging_.clear();
}

}  // namespace lumora::app
