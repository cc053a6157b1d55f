#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QString>

class QProcess;

namespace lumora::app {

// Replaces the application's install folder with the contents of a verified update package (a
// .tar.gz of the folder's contents). The package is unpacked by `tar` into a hidden folder beside
// the install folder; then the install folder is renamed aside, the new one renamed into its place
// and the old one removed. Renames within one parent folder are atomic, so the install folder is
// always either the old version or the new one; should the second rename fail, the first is
// undone. Main thread only; runs `tar` through QProcess with a fixed argument list, no shell.
class UpdateInstaller {
 public:
  // None on success, else the failure for the person using the application.
  using Completion = std::function<void(std::optional<std::string> error)>;

  // Starts unpacking; `done` runs later from Qt's event loop, as the last thing the installer does
  // (it may destroy the installer). Throws UpdateError when unpacking cannot start.
  UpdateInstaller(std::filesystem::path package, std::filesystem::path installFolder, Completion done);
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

 private:
  // `tarFailure`: what tar reported when it could not unpack.
  void unpacked(const std::optional<QString>& tarFailure);
  // Puts the unpacked folder in place of the install folder.
  std::optional<std::string> swapIn();
  void removeStaging();

  std::filesystem::path installFolder_;
  std::filesystem::path staging_;
  Completion done_;
  QProcess* process_ = nullptr;
};

}  // namespace lumora::app
