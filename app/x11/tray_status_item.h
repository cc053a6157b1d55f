#pragma once

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "platform/own_application.h"

namespace lumora::app {

// The status item on the real desktop: a tray icon (XEmbed in tint2's tray, StatusNotifierItem where
// a watcher runs). A click (either button) runs the item's action, which builds the menu and opens it
// at the pointer, as the status bar's menu opens under its item.
class TrayStatusItem final : public platform::StatusItem {
 public:
  // The icon of a symbol name ("dock.rectangle").
  using SymbolIcon = std::function<QIcon(const std::string& symbol)>;
  explicit TrayStatusItem(SymbolIcon symbols);
  ~TrayStatusItem() override;

  void setButtonImage(const std::string& symbolName, const std::string& accessibilityDescription) override;
  void setAction(std::function<void()> action) override;
  void popUpMenu(const platform::Menu& menu) override;

  // The menu now open (null when none), for tests.
  QMenu* openMenu() const { return menu_.get(); }
  // A click on the icon, as the tray reports it.
  void click();

 private:
  SymbolIcon symbols_;
  QSystemTrayIcon tray_;
  std::function<void()> action_;
  std::unique_ptr<QMenu> menu_;
};

// Builds a toolkit menu from the platform's menu; choosing an item runs its action.
std::unique_ptr<QMenu> makeMenu(const platform::Menu& menu);

}  // namespace lumora::app
