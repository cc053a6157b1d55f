/*
 * Builds the updater's dependencies once, pointing the feed at the local discard address when
 * offline, and creates the update manager lazily on the first check, which later checks reuse.
 */
#include "app/lumora/process_updates.h"

namespace lumora::app {

namespace {

// The discard service's port on the loopback address: nothing listens there.
const QUrl kOfflineFeed(QStringLiteral("http://127.0.0.1:9/appcast.xml"));

UpdateManager::Dependencies dependencies(OwnWindowFactory& windows, std::function<void()> quit, bool offline) {
  UpdateManager::Dependencies result = UpdateManager::dependenciesForThisProcess(windows, std::move(quit));
  if (offline) result.configuration.feedURL = kOfflineFeed;
  return result;
}

}  // namespace

// The quit callback holds the delegate only weakly: a restart before quitWith, or after the
// delegate is gone, ends nothing.
ProcessUpdates::ProcessUpdates(OwnWindowFactory& windows, bool offline)
    : dependencies_(dependencies(
          windows, [this] { if (auto delegate = delegate_.lock()) delegate->terminate(); }, offline)) {}

ProcessUpdates::~ProcessUpdates() = default;

void ProcessUpdates::checkForUpdates() {
  if (!manager_) manager_ = std::make_unique<UpdateManager>(dependencies_);
  manager_->checkForUpdates();
}

}  // namespace lumora::app
