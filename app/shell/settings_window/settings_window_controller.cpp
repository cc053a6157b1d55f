/*
 * Makes the five panes, puts them in a SettingsWindow hosted by an own window and keeps that
 * window titled and sized after the current pane. Every pane change the content reports runs
 * fitToCurrentPane, which sets a hidden window's frame at once and moves a visible one there with
 * an eased animation of its frame.
 */
#include "app/shell/settings_window/settings_window_controller.h"

#include <cmath>

#include "app/shell/settings_window/dock_settings_pane.h"
#include "app/shell/settings_window/general_settings_pane.h"
#include "app/shell/settings_window/pane_icons.h"
#include "app/shell/settings_window/permissions_settings_pane.h"
#include "app/shell/settings_window/preview_settings_pane.h"
#include "app/shell/settings_window/system_settings_pane.h"

namespace lumora::app {
namespace {

platform::Rect between(const platform::Rect& from, const platform::Rect& to, double progress) {
  // A linear mix rounded to whole points per component; e.g. a height going from 300 to 451 at
  // progress 0.5 is 300 + 151 × 0.5 = 375.5, rounded to 376.
  const auto mix = [progress](double a, double b) { return std::round(a + (b - a) * progress); };
  return {{mix(from.origin.x, to.origin.x), mix(from.origin.y, to.origin.y)},
          {mix(from.size.width, to.size.width), mix(from.size.height, to.size.height)}};
}

}  // namespace

std::vector<SettingsPane> makeSettingsPanes(const SettingsWindowInputs& inputs) {
  return {
      {"general", QStringLiteral("General"), paneIcon(PaneSymbol::gearshape), new GeneralSettingsPane(inputs.settings)},
      {"preview", QStringLiteral("Preview"), paneIcon(PaneSymbol::rectangleOnRectangle),
       new PreviewSettingsPane(inputs.settings)},
      {"dock", QStringLiteral("Dock"), paneIcon(PaneSymbol::dockRectangle), new DockSettingsPane(inputs.settings)},
      {"permissions", QStringLiteral("Permissions"), paneIcon(PaneSymbol::lockShield),
       new PermissionsSettingsPane(inputs.permissions, inputs.openAccessibilitySettings)},
      {"system", QStringLiteral("System"), paneIcon(PaneSymbol::macwindow),
       new SystemSettingsPane(inputs.settings, inputs.checkForUpdates)},
  };
}

SettingsWindowController::SettingsWindowController(OwnWindowFactory& windows, const SettingsWindowInputs& inputs) {
  auto content = std::make_unique<SettingsWindow>(makeSettingsPanes(inputs));
  // The raw pointer is taken before ownership of the content passes to the window.
  content_ = content.get();
  window_ = windows.makeWindow(std::move(content), OwnWindowStyle{content_->currentPane().title, true, true});
  window_->setLevel(WindowLevel::floating);
  content_->onCurrentPaneChanged = [this] { fitToCurrentPane(); };
  fitToCurrentPane();
}

void SettingsWindowController::show() {
  if (!hasBeenShown_) {
    hasBeenShown_ = true;
    window_->center();
  }
  window_->makeKeyAndOrderFront();
}

void SettingsWindowController::fitToCurrentPane() {
  window_->setTitle(content_->currentPane().title);
  const QSize size = content_->preferredSize();
  const platform::Rect from = window_->frame();
  // Keeps the current origin and adds the title bar height, since preferredSize covers only the
  // content below it.
  const platform::Rect to{from.origin, {static_cast<double>(size.width()), size.height() + kTitleBarHeight}};
  if (!window_->isVisible()) {
    // Cancelled so that a resize still running cannot later overwrite the frame set here.
    resize_.cancel();
    window_->setFrame(to);
    return;
  }
  // from is the frame at the time of the call, so switching panes during a resize starts from the
  // partly resized frame.
  resize_.start(0, 1, TimingCurve::easeInOut(kResizeDuration),
                [this, from, to](double progress) { window_->setFrame(between(from, to, progress)); });
}

}  // namespace lumora::app
