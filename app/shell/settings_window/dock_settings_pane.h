#pragma once

#include "app/settings/app_settings.h"
#include "app/shell/settings_window/setting_binding.h"
#include "app/shell/settings_window/settings_form.h"

namespace lumora::app {

// The "dock" pane: what a click on a Dock icon does, and the style of the cards' window buttons.
class DockSettingsPane : public FormPane {
 public:
  explicit DockSettingsPane(AppSettings& settings, QWidget* parent = nullptr);

 private:
  SettingChanges changes_;
};

}  // namespace lumora::app
