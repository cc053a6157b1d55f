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
  std::string text = "(";
  for (double part : {r.origin.x, r.origin.y, r.size.width, r.size.height}) {
    if (text.size() > 1) text.append(", ");
    text.append(formatNumber(part));
  }
  text.push_back(')');
  return text;
}

}  // namespace lumora::platform
