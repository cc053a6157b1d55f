/*
 * Wraps a point, size or rectangle into an AXValue after checking every coordinate and length with
 * std::isfinite. A single NaN or infinity among them gives nullopt instead of a value.
 */
#include "engine/actions/ax_value_conversion.h"

#include <cmath>
#include <initializer_list>

namespace vitrail {
namespace {

using lumora::platform::AXValue;

// True for an empty list; returns false at the first NaN or infinite number.
bool allFinite(std::initializer_list<double> numbers) {
  for (double n : numbers) {
    if (!std::isfinite(n)) return false;
  }
  return true;
}

}  // namespace

std::optional<AXValue> AXValueConversion::from(const lumora::platform::Point& point) {
  if (!allFinite({point.x, point.y})) return std::nullopt;
  return AXValue{point};
}

std::optional<AXValue> AXValueConversion::from(const lumora::platform::Size& size) {
  if (!allFinite({size.width, size.height})) return std::nullopt;
  return AXValue{size};
}

std::optional<AXValue> AXValueConversion::from(const lumora::platform::Rect& rect) {
  if (!allFinite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height})) return std::nullopt;
  return AXValue{rect};
}

}  // namespace vitrail
