/*
 * Builds the permissions pane: a status row for Accessibility and one for Screen Recording, each
 * with a button to its settings page, and a button that asks for the walkthrough again. The pane
 * subscribes to the PermissionsManager's changes; on each change, and once at construction, it
 * reads both grants again into the rows.
 */
#include "app/shell/settings_window/permissions_settings_pane.h"

#include <QHBoxLayout>

#include "app/shell/onboarding/onboarding_request.h"
#include "app/shell/onboarding/symbol_view.h"
#include "app/shell/settings_window/settings_style.h"
#include "platform/notification_center.h"
#include "platform/platform.h"

namespace lumora::app {
namespace {

constexpr int kStatusSymbolSize = 16;

}  // namespace

// One permission: its status symbol, its title, and the button to its settings page. Its object
// name is the permission's ("accessibility", "screenRecording").
class PermissionStatusRow : public QWidget {
 public:
  PermissionStatusRow(const char* name, const QString& title, std::function<void()> openSettings)
      : symbol_(new SymbolView(Symbol::exclamationmarkCircleFill, settings_style::kWarning, kStatusSymbolSize)) {
    setObjectName(QString::fromUtf8(name));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(symbol_);
    row->addWidget(makeFormLabel(title));
    row->addStretch();
    row->addWidget(makeFormButton(QStringLiteral("Open Settings"), std::move(openSettings)));
  }

  // Only the symbol and its colour change; the title and the button stay as built.
  void showGranted(bool granted) {
    if (granted) {
      symbol_->setSymbol(Symbol::checkmarkCircleFill, settings_style::kGranted);
    } else {
      symbol_->setSymbol(Symbol::exclamationmarkCircleFill, settings_style::kWarning);
    }
  }

 private:
  SymbolView* symbol_;
};

PermissionsSettingsPane::PermissionsSettingsPane(std::shared_ptr<PermissionsManager> permissions,
                                                 std::function<void()> openAccessibilitySettings, QWidget* parent)
    : FormPane(parent), permissions_(std::move(permissions)) {
  FormSection* status = addSection(QStringLiteral("Status"));
  accessibility_ =
      new PermissionStatusRow("accessibility", QStringLiteral("Accessibility"), std::move(openAccessibilitySettings));
  screenRecording_ = new PermissionStatusRow("screenRecording", QStringLiteral("Screen Recording"),
                                             [permissions = permissions_] { permissions->openScreenRecordingPane(); });
  status->addRow(accessibility_);
  status->addRow(screenRecording_);

  addButton(QStringLiteral("Show Onboarding Again"), [] {
    // Posts the show-onboarding request with no payload; whoever observes kRequestShowOnboarding
    // on the default center acts on it.
    platform::current().defaultCenter().post(platform::Notification{kRequestShowOnboarding, {}});
  });

  // Any change reads both permissions again, whichever one changed, so the Change itself is not
  // inspected.
  permissionChanges_ = permissions_->changes().subscribe([this](const PermissionsManager::Change&) { refresh(); });
  // Shows the current grants at once, instead of the warning symbols the rows start with.
  refresh();
}

void PermissionsSettingsPane::refresh() {
  accessibility_->showGranted(permissions_->accessibilityGranted());
  screenRecording_->showGranted(permissions_->screenRecordingGranted());
}

}  // namespace lumora::app
