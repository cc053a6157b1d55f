#pragma once

#include <functional>

#include "app/settings/app_settings.h"
#include "app/shell/settings_window/setting_binding.h"
#include "app/shell/settings_window/settings_form.h"

namespace lumora::app {

// The "system" pane: launch at login (with the reason when the login item could not be
// registered) and the update check.
class SystemSettingsPane : public FormPane {
 public:
  SystemSettingsPane(AppSettings& settings, std::function<void()> checkForUpdates, QWidget* parent = nullptr);

 private:
  SettingChanges changes_;
};

}  // namespace lumora::app
