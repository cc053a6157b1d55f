#include "app/shell/onboarding/onboarding_view.h"

#include <QPushButton>
#include <cmath>

#include "app/shell/onboarding/accessibility_step.h"
#include "app/shell/onboarding/screen_recording_step.h"
#include "app/shell/onboarding/welcome_step.h"

namespace lumora::app {

OnboardingView::OnboardingView(std::shared_ptr<OnboardingCoordinator> coordinator, QWidget* parent)
    : QWidget(parent), coordinator_(std::move(coordinator)) {
  setFixedSize(kWidth, kHeight);
  current_ = makePage(coordinator_->step());
  stepChanges_ = coordinator_->stepChanges().subscribe(
      [this](const OnboardingCoordinator::Step& step) { stepChanged(step); });
}

// The pages refer to the coordinator, which may go with this view: they go first.
OnboardingView::~OnboardingView() {
  delete leaving_.data();
  delete current_;
}

QAbstractButton* OnboardingView::buttonTitled(const QString& title) const {
  for (QPushButton* button : current_->findChildren<QPushButton*>()) {
    if (button->text() == title && button->isVisibleTo(current_) && button->isEnabled()) return button;
  }
  return nullptr;
}

const StepPage* OnboardingView::currentForm() const {
  if (const auto* page = dynamic_cast<const StepPage*>(current_)) return page;
  for (const StepPage* form : current_->findChildren<StepPage*>()) {
    if (form->isVisibleTo(current_)) return form;
  }
  return nullptr;
}

QWidget* OnboardingView::makePage(OnboardingCoordinator::Step step) {
  QWidget* page = nullptr;
  switch (step) {
    case OnboardingCoordinator::Step::welcome:
      page = new WelcomeStep(*coordinator_, this);
      break;
    case OnboardingCoordinator::Step::accessibility:
      page = new AccessibilityStep(*coordinator_, this);
      break;
    case OnboardingCoordinator::Step::screenRecording:
      page = new ScreenRecordingStep(*coordinator_, this);
      break;
  }
  page->setGeometry(rect());
  page->show();
  return page;
}

// Called from inside the current page (one of its buttons, its timer), so that page lives on as
// the leaving one; only a page that was already leaving is dropped at once.
void OnboardingView::stepChanged(OnboardingCoordinator::Step step) {
  slide_.finish();
  leaving_ = current_;
  // Not disabled, which would grey it out on its way.
  leaving_->setAttribute(Qt::WA_TransparentForMouseEvents);
  current_ = makePage(step);
  slide_.start([this](double progress) { placePages(progress); }, [this] { delete leaving_.data(); });
}

void OnboardingView::placePages(double progress) {
  const int direction = isRightToLeft() ? -1 : 1;
  const int offset = static_cast<int>(std::lround(progress * kWidth)) * direction;
  if (leaving_) leaving_->move(-offset, 0);
  current_->move(direction * kWidth - offset, 0);
}

}  // namespace lumora::app
