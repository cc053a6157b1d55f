/*
 * Provides one shared empty ChangeReport: a function-local static built on the first call and
 * returned by reference, so every caller gets the same object.
 */
#include "engine/model/change_report.h"

namespace vitrail {

const ChangeReport& ChangeReport::empty() {
  static const ChangeReport report;
  return report;
}

}  // namespace vitrail
