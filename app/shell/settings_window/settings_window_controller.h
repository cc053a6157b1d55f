#pragma once

#include <functional>
#include <memory>

#include "app/qt/animation.h"
#include "app/qt/own_window.h"
#include "app/settings/app_settings.h"
#include "app/shell/permissions/permissions_manager.h"
#include "app/shell/settings_window/settings_window.h"

namespace lumora::app {

// What the settings window works with; the application delegate owns all of it.
struct SettingsWindowInputs {
  AppSettings& settings;
  std::shared_ptr<PermissionsManager> permissions;
  // Opens the Accessibility page of the system's privacy settings.
  std::function<void()> openAccessibilitySettings;
  // Asks the updater to check for a new version, with its own user interface.
  std::function<void()> checkForUpdates;
};

// The five panes, in toolbar order: "general", "preview", "dock", "permissions", "system".
std::vector<SettingsPane> makeSettingsPanes(const SettingsWindowInputs& inputs);

// The settings window: made with its controller and kept with it, floating above ordinary
// windows, titled after the selected pane and sized to it. Closing only orders it out.
class SettingsWindowController {
 public:
  // How long the window takes to grow or shrink to another pane.
  static constexpr runtime::Duration kResizeDuration = runtime::seconds(0.25);

  SettingsWindowController(OwnWindowFactory& windows, const SettingsWindowInputs& inputs);
  SettingsWindowController(const SettingsWindowController&) = delete;
  SettingsWindowController& operator=(const SettingsWindowController&) = delete;

  // Brings the window to the front as the key window; centred on the main screen the first time.
  void show();

  OwnWindow& window() const { return *window_; }
  SettingsWindow& content() const { return *content_; }

 private:
  // Titles the window after the current pane and sizes it to show that pane; a visible window
  // grows or shrinks there smoothly, keeping its top edge.
  void fitToCurrentPane();

  SettingsWindow* content_ = nullptr;
  std::unique_ptr<OwnWindow> window_;
  Animation resize_;
  bool hasBeenShown_ = false;
};

}  // namespace lumora::app
