#pragma once

#include <memory>

#include "runtime/subject.h"

namespace vitrail {

// Whether the screen is locked or the screensaver runs, from the system's distributed
// notifications. Every notification sends the new state, also when it did not change (a
// screensaver start while locked sends true again), and the last one wins: a screensaver that
// stops while the screen is still locked reads as unlocked.
//
// The notifications arrive on the main thread and the events are sent there. The registrations
// hold the observer weakly.
class ScreenLockObserver {
 public:
  // Made on first use, registering with the platform current then; it lives as long as the
  // process (it would outlive the platform it registered with if it were destroyed at exit).
  static ScreenLockObserver& shared();

  // Registers with the current platform's distributed notification center.
  ScreenLockObserver();
  // Removes the registrations.
  ~ScreenLockObserver();
  ScreenLockObserver(const ScreenLockObserver&) = delete;
  ScreenLockObserver& operator=(const ScreenLockObserver&) = delete;

  bool isLocked() const;
  // Each new state (true: locked).
  lumora::runtime::Subject<bool>& events();

 private:
  class Core;
  std::shared_ptr<Core> core_;
};

}  // namespace vitrail
