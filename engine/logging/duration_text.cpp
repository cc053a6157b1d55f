#include "engine/logging/duration_text.h"

#include <cstdio>

namespace vitrail {

std::string secondsText(lumora::runtime::Duration duration) {
  // Nanosecond resolution: nine fractional digits hold every duration exactly.
  char digits[48];
  std::snprintf(digits, sizeof digits, "%.9f", lumora::runtime::toSeconds(duration));
  std::string text = digits;
  const std::size_t lastKept = text.find_last_not_of('0');
  text.erase(text[lastKept] == '.' ? lastKept + 2 : lastKept + 1);
  return text + " seconds";
}

}  // namespace vitrail
