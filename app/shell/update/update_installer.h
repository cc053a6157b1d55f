#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <QString>

class QProcess;
class QTemporaryFile;

namespace lumora::app {

// Swaps two folders of one parent folder in one step (renameat2 with RENAME_EXCHANGE).
std::error_code exchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b);
// Removes a folder and everything below it, following no symbolic link.
std::error_code removeFolderTree(const std::filesystem::path& folder);

// The file-system steps around an install's swap; tests replace one to make it fail.
struct InstallFileSteps {
  std::function<std::error_code(const std::filesystem::path&, const std::filesystem::path&)> exchange = exchangeFolders;
  std::function<std::error_code(const std::filesystem::path&)> removeFolder = removeFolderTree;
};

// Replaces the application's install folder with the contents of a verified update package (a
// .tar.gz of the folder's contents).
//
// The package is decompressed and every entry of its archive checked (package_archive.h); the
// system's `tar` then unpacks exactly the checked archive into a hidden folder beside the install
// folder (".<name>.update-XXXXXX"). Once the new contents are on disk, the two folders swap places
// in one step (renameat2 with RENAME_EXCHANGE), so the install folder's path always holds one whole
// version, and the old version, now under the hidden name, is removed. A failure before the swap
// removes the hidden folder and leaves the install folder as it was. Whatever a crash or a failed
// removal leaves behind is removed at the next start (removeLeftovers).
//
// Main thread only. `tar` is run by its absolute path with a fixed argument list and a clean
// environment, through QProcess (no shell).
class UpdateInstaller {
 public:
  // None on success, else the failure for the person using the application.
  using Completion = std::function<void(std::optional<std::string> error)>;

  // Checks the package and starts unpacking; `done` runs later from Qt's event loop, as the last
  // thing the installer does (it may destroy the installer). Throws UpdateError when the package
  // is refused or unpacking cannot start; nothing has changed then.
  UpdateInstaller(std::filesystem::path package, std::filesystem::path installFolder, Completion done,
                  InstallFileSteps steps = {});
  // Stops a running unpack and removes what it unpacked.
  ~UpdateInstaller();
  UpdateInstaller(const UpdateInstaller&) = delete;
  UpdateInstaller& operator=(const UpdateInstaller&) = delete;

  // The file that marks a folder as the application's own install folder, at the top of every
  // package: only such a folder is ever replaced, never a shared one the program was copied into.
  static constexpr const char* kInstallMarker = ".lumora2-install";

  // Whether this process may replace `installFolder`: it holds the marker, and it and the folder
  // holding it are writable folders.
  static bool canReplace(const std::filesystem::path& installFolder);

  // Removes what an interrupted install left beside `installFolder` (an unpacked new version, or
  // the old one swapped aside): only folders of this user that bear the installer's hidden names,
  // and only when `installFolder` is an install folder. Says what it removed in diagnostic lines.
  static void removeLeftovers(const std::filesystem::path& installFolder);

  // The system's tar, found once in /usr/bin or /bin (never through PATH); empty when neither has it.
  static const QString& tarProgram();

 private:
  // `tarFailure`: what tar reported when it could not unpack.
  void unpacked(const std::optional<QString>& tarFailure);
  // Puts the unpacked folder in place of the install folder.
  std::optional<std::string> swapIn();
  // Removes `folder`; a failure is said in a diagnostic line and left for the next start.
  void remove(const std::filesystem::path& folder) const;

  std::filesystem::path installFolder_;
  InstallFileSteps steps_;
  std::filesystem::path staging_;
  Completion done_;
  // The decompressed, checked archive that tar reads.
  std::unique_ptr<QTemporaryFile> archive_;
  QProcess* process_ = nullptr;
};

}  // namespace lumora::app
