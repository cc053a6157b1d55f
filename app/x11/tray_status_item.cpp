#include "app/x11/tray_status_item.h"

#include <QCursor>
#include <QKeySequence>

namespace lumora::app {

std::unique_ptr<QMenu> makeMenu(const platform::Menu& menu) {
  auto result = std::make_unique<QMenu>();
  for (const platform::MenuItem& item : menu.items) {
    if (item.separator) {
      result->addSeparator();
      continue;
    }
    QAction* action = result->addAction(QString::fromStdString(item.title));
    action->setEnabled(item.enabled);
    // The platform's key equivalents are ⌘-keys; the desktop's are Ctrl-keys.
    if (!item.keyEquivalent.empty()) action->setShortcut(QKeySequence("Ctrl+" + QString::fromStdString(item.keyEquivalent)));
    if (item.action) QObject::connect(action, &QAction::triggered, action, item.action);
  }
  return result;
}

TrayStatusItem::TrayStatusItem(SymbolIcon symbols) : symbols_(std::move(symbols)) {
  QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) click();
  });
}

TrayStatusItem::~TrayStatusItem() { tray_.hide(); }

void TrayStatusItem::setButtonImage(const std::string& symbolName, const std::string& accessibilityDescription) {
  tray_.setIcon(symbols_(symbolName));
  tray_.setToolTip(QString::fromStdString(accessibilityDescription));
  // Shown once it has its image: a tray takes no item without one.
  tray_.show();
}

void TrayStatusItem::setAction(std::function<void()> action) { action_ = std::move(action); }

void TrayStatusItem::click() {
  if (action_) action_();
}

void TrayStatusItem::popUpMenu(const platform::Menu& menu) {
  // The menu is built afresh each time; the one before goes once it has closed.
  if (menu_) menu_.release()->deleteLater();
  menu_ = makeMenu(menu);
  const QRect icon = tray_.geometry();
  menu_->popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
}

}  // namespace lumora::app
