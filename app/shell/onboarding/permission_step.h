#pragma once

#include <QStackedLayout>
#include <QWidget>

#include "app/shell/onboarding/step_page.h"

namespace lumora::app {

// A step about one permission: one form while it is missing, another once it is granted.
class PermissionStep : public QWidget {
 public:
  PermissionStep(const StepForm& notGranted, const StepForm& granted, bool isGranted, QWidget* parent);

 protected:
  void showForm(bool granted);
  StepPage& notGrantedPage() const { return *notGranted_; }

 private:
  QStackedLayout* forms_;
  StepPage* notGranted_;
  StepPage* granted_;
};

}  // namespace lumora::app
