#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/shell/onboarding/onboarding_coordinator.h"
#include "app/shell/onboarding/step_page.h"
#include "app/shell/onboarding/step_slide.h"
#include "runtime/subscription.h"

namespace lumora::app {

// The walkthrough window's content, 700 × 560: the coordinator's current step. A new step slides
// in from the trailing edge while the old one leaves to the leading edge; the old one takes no
// input meanwhile.
class OnboardingView : public QWidget {
 public:
  static constexpr int kWidth = 700;
  static constexpr int kHeight = 560;

  explicit OnboardingView(std::shared_ptr<OnboardingCoordinator> coordinator, QWidget* parent = nullptr);
  ~OnboardingView() override;

  // The current step's button showing `title` in the form on display (a slide still running
  // counts as arrived), or null. How the application's scripted runs press buttons.
  QAbstractButton* buttonTitled(const QString& title) const;
  // The page of the current step (its position shows the slide).
  QWidget* currentPage() const { return current_; }
  // The form the current step shows (a permission step has one before and one after the grant).
  const StepPage* currentForm() const;
  bool isSliding() const { return slide_.isRunning(); }

 private:
  QWidget* makePage(OnboardingCoordinator::Step step);
  void stepChanged(OnboardingCoordinator::Step step);
  void placePages(double progress);

  std::shared_ptr<OnboardingCoordinator> coordinator_;
  QWidget* current_ = nullptr;
  QPointer<QWidget> leaving_;
  StepSlide slide_;
  runtime::Subscription stepChanges_;
};

}  // namespace lumora::app
