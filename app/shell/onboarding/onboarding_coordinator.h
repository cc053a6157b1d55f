#pragma once

#include <functional>
#include <memory>

#include "app/shell/permissions/permissions_manager.h"
#include "runtime/subject.h"

namespace lumora::app {

// Drives the first-run walkthrough: welcome, then Accessibility, then Screen Recording, never back.
// Main thread only. The window that shows it belongs to its owner, which hands in what the
// walkthrough may do to it; a hook left empty (no window, or the window already gone) does nothing.
class OnboardingCoordinator {
 public:
  enum class Step { welcome = 0, accessibility = 1, screenRecording = 2 };

  struct WindowHooks {
    // Lets a system dialog appear above the window.
    std::function<void()> setWindowLevelNormal;
    // Floating level, key and front, and the application activated ignoring other apps.
    std::function<void()> bringToFront;
    // Terminates the application.
    std::function<void()> quit;
  };

  OnboardingCoordinator(std::shared_ptr<PermissionsManager> permissions, std::function<void()> onComplete);

  Step step() const { return step_; }
  PermissionsManager& permissions() const { return *permissions_; }
  void setWindow(WindowHooks window) { window_ = std::move(window); }

  // To the next step; from the last one the walkthrough completes (onComplete) and the step stays.
  void advance();
  void bringToFront() const;
  void setWindowLevelNormal() const;
  void quit() const;

  // Each new step, announced synchronously after it was stored.
  runtime::Subject<Step>& stepChanges() { return stepChanges_; }

 private:
  // By value: a hook may end the walkthrough and with it this coordinator.
  static void call(std::function<void()> hook);

  Step step_ = Step::welcome;
  std::shared_ptr<PermissionsManager> permissions_;
  std::function<void()> onComplete_;
  WindowHooks window_;
  runtime::Subject<Step> stepChanges_;
};

}  // namespace lumora::app
