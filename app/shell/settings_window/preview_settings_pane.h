#pragma once

#include "app/settings/app_settings.h"
#include "app/shell/settings_window/setting_binding.h"
#include "app/shell/settings_window/settings_form.h"

namespace lumora::app {

// The "preview" pane: thumbnail size, the large preview on prolonged hover (its delay row shows
// only while the large preview is on) and the Stage Manager options.
class PreviewSettingsPane : public FormPane {
 public:
  explicit PreviewSettingsPane(AppSettings& settings, QWidget* parent = nullptr);

 private:
  SettingChanges changes_;
};

}  // namespace lumora::app
