#pragma once

#include <unordered_set>

#include "engine/model/captured_window.h"
#include "engine/model/identifiers.h"

namespace vitrail {

// The outcome of replacing one process's set of windows in the store.
struct ChangeReport {
  CapturedWindowSet added;               // records whose id was not held before
  std::unordered_set<WindowID> removed;  // ids held before and gone now
  CapturedWindowSet modified;            // new records of held ids whose visible state changed

  bool hasChanges() const { return !added.empty() || !removed.empty() || !modified.empty(); }

  // The shared report with three empty sets, for where nothing was merged.
  static const ChangeReport& empty();
};

}  // namespace vitrail
