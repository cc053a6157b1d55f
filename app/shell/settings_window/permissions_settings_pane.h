#pragma once

#include <functional>
#include <memory>

#include "app/shell/permissions/permissions_manager.h"
#include "app/shell/settings_window/settings_form.h"
#include "runtime/subscription.h"

namespace lumora::app {

class PermissionStatusRow;

// The "permissions" pane: whether Accessibility and Screen Recording are granted, as they change,
// each with a way to its page of the system's privacy settings; and the walkthrough again.
class PermissionsSettingsPane : public FormPane {
 public:
  PermissionsSettingsPane(std::shared_ptr<PermissionsManager> permissions,
                          std::function<void()> openAccessibilitySettings, QWidget* parent = nullptr);

 private:
  void refresh();

  std::shared_ptr<PermissionsManager> permissions_;
  PermissionStatusRow* accessibility_;
  PermissionStatusRow* screenRecording_;
  runtime::Subscription permissionChanges_;
};

}  // namespace lumora::app
