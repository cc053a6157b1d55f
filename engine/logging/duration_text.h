#pragma once

#include <string>

#include "runtime/clock.h"

namespace vitrail {

// A duration as the platform writes one in diagnostics: the shortest decimal number of seconds
// with at least one fractional digit, a space and "seconds" ("0.05 seconds", "3.0 seconds").
std::string secondsText(lumora::runtime::Duration duration);

}  // namespace vitrail
