/*
 * Connects the updater to a window and a repeating timer. The constructor builds the Updater from
 * the dependencies, subscribes to its state changes and starts a background check on the main
 * executor at the configured interval. A check the person asks for opens the window first and then
 * asks the updater. A background check runs only when the updater is idle and the window is
 * hidden. When the state turns Available or Installed while the window is hidden, the window
 * opens; the window and its dialog are made on first need.
 */
#include "app/shell/update/update_manager.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include "app/diagnostics/diagnostic_output.h"
#include "app/shell/update/update_dialog.h"
#include "runtime/runtime.h"

namespace lumora::app {
namespace {

// Copies the build's feed, key and version, and the process's folders, system version and folder
// test, into the updater's settings; checkInterval and relaunch stay with the manager.
Updater::Settings updaterSettings(const UpdateManager::Dependencies& dependencies) {
  const UpdateConfiguration& configuration = dependencies.configuration;
  Updater::Settings settings;
  settings.feedURL = configuration.feedURL;
  settings.publicKey = configuration.publicKey;
  settings.currentVersion = configuration.currentVersion;
  settings.systemVersion = dependencies.systemVersion;
  settings.downloadFolder = dependencies.downloadFolder;
  settings.installFolder = dependencies.installFolder;
  settings.canReplaceFolder = dependencies.canReplaceFolder;
  return settings;
}

}  // namespace

UpdateManager::Dependencies UpdateManager::dependenciesForThisProcess(OwnWindowFactory& windows,
                                                                      std::function<void()> quit) {
  const std::string cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString();
  // Taken now: once an install has swapped the folders, the running executable lies in the old
  // version's folder, and the path the process was started from holds the new one.
  const QString program = QCoreApplication::applicationFilePath();
  const std::filesystem::path installFolder = QCoreApplication::applicationDirPath().toStdString();
  // Runs before any Updater exists, so what an interrupted install left behind is gone before a
  // new download or install begins.
  UpdateInstaller::removeLeftovers(installFolder);
  // The program path is captured by value and quit is moved in; when the new process cannot start,
  // quit is not called and this process keeps running.
  auto relaunch = [program, quit = std::move(quit)] {
    // mid(1) drops the first argument, the program itself, so the new process gets only the
    // original arguments.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!QProcess::startDetached(program, arguments)) {
      writeDiagnostic("[Updater] Could not start " + program.toStdString() + "; Lumora 2 keeps running.");
      return;
    }
    if (quit) quit();
  };
  return {windows,
          UpdateConfiguration::fromBuild(),
          installFolder,
          std::filesystem::path(cache) / "lumora2" / "updates",
          QSysInfo::productVersion().toStdString(),
          std::move(relaunch)};
}

// dependencies_ is initialised first because updater_ reads it. The subscription and timer capture
// this, and being declared last they are destroyed before the window and updater they call into.
UpdateManager::UpdateManager(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      updater_(updaterSettings(dependencies_)),
      stateSubscription_(updater_.stateChanges().subscribe([this](const UpdaterState& state) { stateChanged(state); })),
      schedule_(runtime::current().main(), dependencies_.configuration.checkInterval, [this] { checkInBackground(); }) {
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::checkForUpdates() {
  showWindow();
  updater_.checkForUpdates(Updater::CheckKind::user);
}

void UpdateManager::showWindow() {
  // Taken before a window may be made: a new window counts as hidden and is centred, while one
  // already visible keeps its place.
  const bool wasHidden = !window_ || !window_->isVisible();
  if (!window_) {
    auto dialog = std::make_unique<UpdateDialog>(
        updater_,
        UpdateDialog::Hooks{[this] { window_->close(); }, dependencies_.relaunch, [this] { fitWindowToDialog(); }});
    // The raw pointer is taken before the dialog is moved into makeWindow.
    dialog_ = dialog.get();
    window_ = dependencies_.windows.makeWindow(std::move(dialog), OwnWindowStyle{kWindowTitle, true, true});
    window_->setLevel(WindowLevel::floating);
    // Closing the window ends whatever the updater was doing, except an install, which dismiss
    // leaves running.
    window_->onWillClose = [this] { updater_.dismiss(); };
  }
  if (wasHidden) window_->center();
  window_->makeKeyAndOrderFront();
  window_->orderFrontRegardless();
}

// Quiet unless it finds something: the person is busy elsewhere.
void UpdateManager::checkInBackground() {
  // Skips while a check, download or install runs, and while the window is open, so a background
  // check never replaces what the window is showing.
  if (updater_.isBusy() || (window_ && window_->isVisible())) return;
  updater_.checkForUpdates(Updater::CheckKind::background);
}

void UpdateManager::stateChanged(const UpdaterState& state) {
  const bool worthShowing =
      std::holds_alternative<update_state::Available>(state) || std::holds_alternative<update_state::Installed>(state);
  // Only Available and Installed bring the window forward; a background check ending UpToDate,
  // Idle or Failed stays silent.
  if (worthShowing && !(window_ && window_->isVisible())) showWindow();
}

// The window keeps its top edge and takes the dialog's new height.
void UpdateManager::fitWindowToDialog() {
  if (!window_ || !dialog_) return;
  const platform::Rect frame = window_->frame();
  // Width comes straight from the dialog, and the height adds kTitleBarHeight so the content area
  // matches the dialog's height.
  window_->setFrame({frame.origin, {static_cast<double>(dialog_->width()), dialog_->height() + kTitleBarHeight}});
}

}  // namespace lumora::app
