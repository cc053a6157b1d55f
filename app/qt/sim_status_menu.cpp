#include "app/qt/sim_status_menu.h"

#include <algorithm>

#include "app/qt/menu_view.h"
#include "app/qt/sim_own_window.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_own_application.h"

namespace lumora::app {

SimStatusMenu::SimStatusMenu(platform::sim::SimDesktop& desktop, SimOwnWindowFactory& windows)
    : desktop_(desktop), windows_(windows) {
  desktop_.ownApplicationSim().setMenuPresenter([this](const platform::Menu* menu) { present(menu); });
}

SimStatusMenu::~SimStatusMenu() { desktop_.ownApplicationSim().setMenuPresenter(nullptr); }

void SimStatusMenu::present(const platform::Menu* menu) {
  // The window may be the one whose row was just clicked: it is kept, off screen, until the next
  // menu closes or this presenter goes (before the windows' factory does).
  if (window_) {
    window_->orderOut();
    closed_ = std::move(window_);
  }
  const auto item = desktop_.ownApplicationSim().statusItem();
  if (menu == nullptr || !item) return;

  auto view = std::make_unique<MenuView>(*menu);
  view->onChoose = [&app = desktop_.ownApplicationSim()](std::size_t index) { app.chooseMenuItem(index); };
  const platform::Rect display = desktop_.displays().front().frame;
  const double width = view->width();
  const double x = std::min(item->frame.minX(), display.maxX() - 4 - width);
  const platform::Rect frame{{x, item->frame.maxY() + 2}, {width, static_cast<double>(view->height())}};
  window_ = windows_.makeWindow(std::move(view), OwnWindowStyle{"menu", false, false});
  window_->setFrame(frame);
  window_->setLevel(WindowLevel::floating);
  window_->orderFrontRegardless();
}

}  // namespace lumora::app
