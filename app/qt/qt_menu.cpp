#include "app/qt/qt_menu.h"

#include <QMenu>

namespace lumora::app {

std::unique_ptr<QMenu> makeQMenu(const platform::Menu& menu) {
  auto result = std::make_unique<QMenu>();
  for (const auto& item : menu.items) {
    if (item.separator) {
      result->addSeparator();
      continue;
    }
    QString text = QString::fromStdString(item.title);
    // The key equivalent shows as the shortcut column; it is the Control key on this desktop.
    if (!item.keyEquivalent.empty()) text += "\tCtrl+" + QString::fromStdString(item.keyEquivalent).toUpper();
    QAction* action = result->addAction(text);
    action->setEnabled(item.enabled);
    if (item.action) QObject::connect(action, &QAction::triggered, action, item.action);
  }
  return result;
}

QImage menuPicture(const platform::Menu& menu) {
  const auto qmenu = makeQMenu(menu);
  qmenu->setAttribute(Qt::WA_DontShowOnScreen);
  qmenu->adjustSize();
  return qmenu->grab().toImage();
}

}  // namespace lumora::app
