#pragma once

#include <memory>

#include "app/qt/own_window.h"
#include "app/shell/lifecycle/app_delegate.h"
#include "app/shell/update/update_manager.h"

namespace lumora::app {

// The application's updater: made on the first "Check for Updates" of the run (which starts its
// background schedule), kept until this object goes, which its owner arranges before the window
// factory and the runtime go. "Restart" relaunches the application and ends the delegate given to
// `quitWith` in order. `offline`: the feed is an address on this machine where nothing listens, so that a scenario's
// check never reaches the network (it ends in the updater's time-out, or first in its refusal of
// a build without a signing key).
class ProcessUpdates {
 public:
  ProcessUpdates(OwnWindowFactory& windows, bool offline);
  ~ProcessUpdates();
  ProcessUpdates(const ProcessUpdates&) = delete;
  ProcessUpdates& operator=(const ProcessUpdates&) = delete;

  void quitWith(std::weak_ptr<AppDelegate> delegate) { delegate_ = std::move(delegate); }
  void checkForUpdates();

 private:
  std::weak_ptr<AppDelegate> delegate_;
  UpdateManager::Dependencies dependencies_;
  std::unique_ptr<UpdateManager> manager_;
};

}  // namespace lumora::app
