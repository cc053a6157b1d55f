#include "platform/geometry.h"

#include <charconv>

namespace lumora::platform {

std::string formatNumber(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "nan";
  return std::string(buf, end);
}

std::string describe(const Rect& r) {
  return "(" + formatNumber(r.origin.x) + ", " + formatNumber(r.origin.y) + ", " +
         formatNumber(r.size.width) + ", " + formatNumber(r.size.height) + ")";
}

}  // namespace lumora::platform
