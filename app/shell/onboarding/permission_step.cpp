/*
 * Keeps a step's two forms in a stacked layout owned by this widget and shows the one matching the
 * grant, starting from the state passed in.
 */
#include "app/shell/onboarding/permission_step.h"

namespace lumora::app {

PermissionStep::PermissionStep(const StepForm& notGranted, const StepForm& granted, bool isGranted, QWidget* parent)
    : QWidget(parent),
      forms_(new QStackedLayout(this)),
      notGranted_(new StepPage(notGranted)),
      granted_(new StepPage(granted)) {
  forms_->addWidget(notGranted_);
  forms_->addWidget(granted_);
  showForm(isGranted);
}

void PermissionStep::showForm(bool granted) { forms_->setCurrentWidget(granted ? granted_ : notGranted_); }

}  // namespace lumora::app
