#pragma once

#include "app/settings/app_settings.h"
#include "app/shell/settings_window/setting_binding.h"
#include "app/shell/settings_window/settings_form.h"

namespace lumora::app {

// The "general" pane: the panel's theme, the hover delay, the panel's behaviour, and the reset of
// every setting.
class GeneralSettingsPane : public FormPane {
 public:
  explicit GeneralSettingsPane(AppSettings& settings, QWidget* parent = nullptr);

 private:
  SettingChanges changes_;
};

}  // namespace lumora::app
