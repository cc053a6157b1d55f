#pragma once

#include <memory>

#include "app/qt/own_window.h"
#include "platform/own_application.h"

namespace lumora::platform::sim {
class SimDesktop;
}

namespace lumora::app {

class SimOwnWindowFactory;

// Shows the status item's open menu on the simulated desktop: a window of the application's just
// below the item (kept on the display), where a click on a row chooses that item.
class SimStatusMenu {
 public:
  SimStatusMenu(platform::sim::SimDesktop& desktop, SimOwnWindowFactory& windows);
  ~SimStatusMenu();
  SimStatusMenu(const SimStatusMenu&) = delete;
  SimStatusMenu& operator=(const SimStatusMenu&) = delete;

 private:
  void present(const platform::Menu* menu);

  platform::sim::SimDesktop& desktop_;
  SimOwnWindowFactory& windows_;
  std::unique_ptr<OwnWindow> window_;
  std::unique_ptr<OwnWindow> closed_;
};

}  // namespace lumora::app
