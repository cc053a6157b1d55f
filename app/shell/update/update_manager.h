#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/qt/own_window.h"
#include "app/shell/update/update_configuration.h"
#include "app/shell/update/updater.h"
#include "runtime/repeating_timer.h"
#include "runtime/subscription.h"

namespace lumora::app {

class UpdateDialog;

// Starts the updater and lets it be asked to check with its own window. The application makes it
// on the first "Check for Updates" (ProcessUpdates); from then on it checks in the background
// every configured interval and shows its window when a new version turns up. Its owner destroys
// it before the window factory and the runtime it uses. Main thread only.
class UpdateManager {
 public:
  struct Dependencies {
    OwnWindowFactory& windows;
    UpdateConfiguration configuration;
    // The folder the application runs from, which an install replaces.
    std::filesystem::path installFolder;
    // A folder of the updater's own for downloads.
    std::filesystem::path downloadFolder;
    // The running system's version, for the feed's minimum system versions.
    std::string systemVersion;
    // Starts the installed version and ends this process; none hides "Restart".
    std::function<void()> relaunch;
    std::function<bool(const std::filesystem::path&)> canReplaceFolder = UpdateInstaller::canReplace;
  };

  static inline const QString kWindowTitle = QStringLiteral("Software Update");

  // The build's configuration and this process's folders and system: the install folder is the
  // executable's, downloads go to "lumora2/updates" in the user's cache folder, and "Restart" starts the
  // executable again with its arguments, then calls `quit` (the delegate's orderly shutdown). Made
  // once, at start, it also removes what an interrupted install left beside the install folder.
  static Dependencies dependenciesForThisProcess(OwnWindowFactory& windows, std::function<void()> quit);
  // Starts the updater's background schedule.
  explicit UpdateManager(Dependencies dependencies);
  ~UpdateManager();
  UpdateManager(const UpdateManager&) = delete;
  UpdateManager& operator=(const UpdateManager&) = delete;

  // Shows the update window at the floating level and checks, unless a check, download or install
  // is running already (the window then shows it).
  void checkForUpdates();

  Updater& updater() { return updater_; }
  // Null until the window was first needed.
  OwnWindow* window() const { return window_.get(); }
  UpdateDialog* dialog() const { return dialog_; }

 private:
  void showWindow();
  void checkInBackground();
  void stateChanged(const UpdaterState& state);
  void fitWindowToDialog();

  Dependencies dependencies_;
  Updater updater_;
  std::unique_ptr<OwnWindow> window_;
  UpdateDialog* dialog_ = nullptr;
  runtime::Subscription stateSubscription_;
  runtime::RepeatingTimer schedule_;
};

}  // namespace lumora::app
