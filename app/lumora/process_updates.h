#pragma once

#include <functional>
#include <memory>

#include "app/qt/own_window.h"
#include "app/shell/update/update_manager.h"

namespace lumora::app {

// The application's updater: made on the first "Check for Updates" of the run (which starts its
// background schedule), kept until this object goes, which its owner arranges before the window
// factory and the runtime go. `quit` ends the application in order when "Restart" relaunches it.
// `offline`: the feed is an address on this machine where nothing listens, so that a scenario's
// check never reaches the network (it ends in the updater's time-out, or first in its refusal of
// a build without a signing key).
class ProcessUpdates {
 public:
  ProcessUpdates(OwnWindowFactory& windows, std::function<void()> quit, bool offline);
  ~ProcessUpdates();
  ProcessUpdates(const ProcessUpdates&) = delete;
  ProcessUpdates& operator=(const ProcessUpdates&) = delete;

  void checkForUpdates();

 private:
  UpdateManager::Dependencies dependencies_;
  std::unique_ptr<UpdateManager> manager_;
};

}  // namespace lumora::app
