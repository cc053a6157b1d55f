/*
 * Builds the settings window from a list of panes: each pane gets a checkable toolbar action and a
 * page in a stacked widget, kept at the same index in panes_, actions_ and the stack. Toolbar
 * triggers and outside callers both go through selectPane, which switches the page, lets only the
 * current pane's height count and reports the change. A pane's own change in height is reported
 * only while that pane is current, so panes that are not shown never move the window.
 */
#include "app/shell/settings_window/settings_window.h"

#include <QActionGroup>
#include <QLayout>

#include "app/shell/settings_window/settings_style.h"

namespace lumora::app {
namespace {

constexpr QSize kToolbarIconSize(24, 24);

QWidget* makeToolbarSpacer() {
  auto* spacer = new QWidget;
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return spacer;
}

}  // namespace

SettingsWindow::SettingsWindow(std::vector<SettingsPane> panes, QWidget* parent)
    : QMainWindow(parent), panes_(std::move(panes)), toolbar_(new QToolBar), stack_(new QStackedWidget) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, settings_style::kWindowBackground);
  palette.setColor(QPalette::WindowText, settings_style::kText);
  // Set on the window, so the toolbar, the stack and every pane inherit the grey background, the
  // text colour and the 13-pixel body font.
  setPalette(palette);
  QFont font = this->font();
  font.setPixelSize(settings_style::kBodyPixelSize);
  setFont(font);
  // No menu for hiding the toolbar.
  setContextMenuPolicy(Qt::PreventContextMenu);

  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setIconSize(kToolbarIconSize);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setStyleSheet(settings_style::kToolBarStyle);
  toolbar_->setHidden(panes_.size() < 2);
  addToolBar(Qt::TopToolBarArea, toolbar_);

  auto* group = new QActionGroup(this);
  // Expanding spacers at both ends centre the pane items in the toolbar.
  toolbar_->addWidget(makeToolbarSpacer());
  for (const SettingsPane& pane : panes_) {
    QAction* action = toolbar_->addAction(pane.icon, pane.title);
    action->setObjectName(QString::fromStdString(pane.identifier));
    action->setCheckable(true);
    actions_.push_back(action);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, identifier = pane.identifier] { selectPane(identifier); });
    stack_->addWidget(pane.content);
    pane.content->onContentSizeChanged = [this, content = pane.content] {
      if (content == currentPane().content) paneChanged();
    };
  }
  toolbar_->addWidget(makeToolbarSpacer());
  stack_->setAutoFillBackground(true);
  setCentralWidget(stack_);
  // Checked directly rather than triggered, so current_ stays 0 and nothing is reported while the
  // window is being built.
  if (!actions_.empty()) actions_.front()->setChecked(true);
  sizeByCurrentPane();
}

void SettingsWindow::selectPane(const std::string& identifier) {
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    if (panes_[i].identifier != identifier) continue;
    // Marked before the early return, so a call from code also keeps the toolbar in step when the
    // pane is already current.
    actions_[i]->setChecked(true);
    if (i == current_) return;
    current_ = i;
    stack_->setCurrentWidget(panes_[i].content);
    sizeByCurrentPane();
    paneChanged();
    return;
  }
}

QAction* SettingsWindow::paneAction(const std::string& identifier) const {
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    if (panes_[i].identifier == identifier) return actions_[i];
  }
  return nullptr;
}

QSize SettingsWindow::preferredSize() const {
  const int toolbarHeight = toolbar_->isHidden() ? 0 : toolbar_->sizeHint().height();
  return {FormPane::kWidth, toolbarHeight + currentPane().content->preferredHeight()};
}

// Only the current pane counts for the window's sizes, so that the window can shrink to a shorter pane.
void SettingsWindow::sizeByCurrentPane() {
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    // QStackedLayout leaves a page's height out of its size hint when that page's vertical policy
    // is Ignored, so the stack measures only the current pane.
    const QSizePolicy::Policy vertical = i == current_ ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    panes_[i].content->setSizePolicy(QSizePolicy::Preferred, vertical);
  }
}

// The window's own layout learns the new sizes now, not when the event loop would lay it out
// again, so that resizing the window to the pane is not held back by the last pane's sizes.
void SettingsWindow::paneChanged() const {
  stack_->updateGeometry();
  if (QLayout* own = layout()) {
    // invalidate comes first because activate does nothing on a layout it does not see as changed.
    own->invalidate();
    own->activate();
  }
  if (onCurrentPaneChanged) onCurrentPaneChanged();
}

}  // namespace lumora::app
