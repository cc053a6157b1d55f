#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/model/captured_window.h"
#include "engine/model/identifiers.h"
#include "engine/model/window_event.h"

namespace vitrail::testing {

// Checks what the published events say against what the store holds: a window appears only when
// it is not already live, and disappears only while live — so a terminated process's windows each
// disappear exactly once. Events may come from any thread.
class EventLedger {
 public:
  void record(const WindowEvent& event);
  // At a moment when no store change is under way: a stored window that never appeared is a
  // fault; a live one that is no longer stored left silently (a full scan drops windows whose
  // element no longer answers without an event) and may appear again.
  void reconcile(const std::vector<CapturedWindow>& stored);
  std::vector<std::string> faults() const;
  // "appeared / disappeared" counts, to show that a walk exercised the engine.
  std::string counts() const;

 private:
  mutable std::mutex mutex_;
  std::set<WindowID> live_;
  std::vector<std::string> faults_;
  std::size_t appearances_ = 0;
  std::size_t disappearances_ = 0;
};

}  // namespace vitrail::testing
