/*
 * Keeps the set of live window ids under one mutex and records text faults when an appearance
 * repeats or a disappearance finds no live window. Reconcile resets that set to the ids the store
 * holds.
 */
#include "engine/tracker/testing/event_ledger.h"

#include <utility>

namespace vitrail::testing {

void EventLedger::record(const WindowEvent& event) {
  std::lock_guard lock(mutex_);
  if (const auto* appeared = event.as<WindowEvent::WindowAppeared>()) {
    ++appearances_;
    // insert answers false in its second member when the id is already live, which is the repeated
    // appearance.
    if (!live_.insert(appeared->window.id()).second) {
      faults_.push_back("appeared twice: " + std::to_string(appeared->window.id()));
    }
  } else if (const auto* gone = event.as<WindowEvent::WindowDisappeared>()) {
    ++disappearances_;
    if (live_.erase(gone->windowID) == 0) faults_.push_back("disappeared while not live: " + std::to_string(gone->windowID));
  }
}

void EventLedger::reconcile(const std::vector<CapturedWindow>& stored) {
  // The set is built before the lock is taken, and it folds a stored id that appears twice into
  // one.
  std::set<WindowID> ids;
  for (const CapturedWindow& window : stored) ids.insert(window.id());
  std::lock_guard lock(mutex_);
  for (const WindowID id : ids) {
    if (!live_.contains(id)) faults_.push_back("stored without appearing: " + std::to_string(id));
  }
  // The set is replaced, so a window the store dropped without an event may appear again without a
  // fault.
  live_ = std::move(ids);
}

std::vector<std::string> EventLedger::faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

std::string EventLedger::counts() const {
  std::lock_guard lock(mutex_);
  return std::to_string(appearances_) + " / " + std::to_string(disappearances_);
}

}  // namespace vitrail::testing
