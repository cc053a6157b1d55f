/*
 * Builds debounce keys and log details by concatenation: a prefix followed by the decimal pid,
 * then the application's name or "Unknown", then its activation policy cast to a plain integer.
 */
#include "engine/tracker/tracker_text.h"

namespace vitrail {

std::string processKey(std::string_view prefix, Pid pid) { return std::string(prefix) + std::to_string(pid); }

std::string pidDetails(Pid pid) { return processKey("pid=", pid); }

std::string applicationIdentity(const lumora::platform::RunningApplication& application) {
  return pidDetails(application.processIdentifier()) + ", name=" + application.localizedName().value_or("Unknown");
}

std::string applicationDetails(const lumora::platform::RunningApplication& application) {
  return applicationIdentity(application) +
         ", policy=" + std::to_string(static_cast<int>(application.activationPolicy()));
}

}  // namespace vitrail
