#include "app/lumora/process_updates.h"

#include "app/shell/update/update_manager.h"

namespace lumora::app {

namespace {

// The discard service's port on the loopback address: nothing listens there.
const QUrl kOfflineFeed(QStringLiteral("http://127.0.0.1:9/appcast.xml"));

}  // namespace

std::function<void()> configureProcessUpdates(OwnWindowFactory& windows, std::function<void()> quit, bool offline) {
  UpdateManager::Dependencies dependencies = UpdateManager::dependenciesForThisProcess(windows, std::move(quit));
  if (offline) dependencies.configuration.feedURL = kOfflineFeed;
  UpdateManager::configure(std::move(dependencies));
  return [] { UpdateManager::shared().checkForUpdates(); };
}

}  // namespace lumora::app
