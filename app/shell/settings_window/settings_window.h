#pragma once

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QStackedWidget>
#include <QString>
#include <QToolBar>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/settings_window/settings_form.h"

namespace lumora::app {

struct SettingsPane {
  std::string identifier;
  QString title;
  QIcon icon;
  FormPane* content;  // owned by the window once it is made
};

// The settings window's content: a toolbar with one checkable item per pane over the selected
// pane. The toolbar is left out when there is only one pane. The first pane starts selected.
class SettingsWindow : public QMainWindow {
 public:
  explicit SettingsWindow(std::vector<SettingsPane> panes, QWidget* parent = nullptr);

  // Shows the pane with this identifier; an unknown identifier changes nothing.
  void selectPane(const std::string& identifier);
  const SettingsPane& currentPane() const { return panes_[current_]; }
  // The toolbar item of the pane with this identifier; null when there is none.
  QAction* paneAction(const std::string& identifier) const;
  QToolBar* toolbar() const { return toolbar_; }
  // The size that shows the current pane whole, toolbar included.
  QSize preferredSize() const;

  // Told after another pane was selected or the current one changed its size.
  std::function<void()> onCurrentPaneChanged;

 private:
  void sizeByCurrentPane();
  void paneChanged() const;

  std::vector<SettingsPane> panes_;
  std::vector<QAction*> actions_;  // one per pane, in the same order
  std::size_t current_ = 0;
  QToolBar* toolbar_;
  QStackedWidget* stack_;
};

}  // namespace lumora::app
