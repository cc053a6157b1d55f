/*
 * Diagnostic helpers for rectangles: a per-component tolerance comparison, and text built from
 * each number's shortest round-trip decimal form via `std::to_chars`.
 */
#include "platform/geometry.h"

#include <charconv>
#include <cmath>

namespace lumora::platform {

bool isNear(const Rect& a, const Rect& b, double tolerance) {
  // The comparison is strict, so a difference equal to the tolerance is not near, and any NaN is
  // never near.
  const auto near = [tolerance](double x, double y) { return std::abs(x - y) < tolerance; };
  return near(a.origin.x, b.origin.x) && near(a.origin.y, b.origin.y) && near(a.size.width, b.size.width) &&
         near(a.size.height, b.size.height);
}

std::string formatNumber(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "nan";
  return std::string(buf, end);
}

std::string describe(const Rect& r) {
  std::string text = "(";
  for (double part : {r.origin.x, r.origin.y, r.size.width, r.size.height}) {
    // The separator comes before every part except the first, because the text holds only "("
    // until then. For example, {1, 2, 3.5, 4} gives "(1, 2, 3.5, 4)".
    if (text.size() > 1) text.append(", ");
    text.append(formatNumber(part));
  }
  text.push_back(')');
  return text;
}

}  // namespace lumora::platform
