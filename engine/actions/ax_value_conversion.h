#pragma once

#include <optional>

#include "platform/geometry.h"
#include "platform/value.h"

namespace vitrail {

// Geometry turned into accessibility value objects (point, size, rectangle) for writes. None
// when the platform cannot represent the value: a coordinate or length that is not a finite
// number.
class AXValueConversion {
 public:
  AXValueConversion() = delete;

  static std::optional<lumora::platform::AXValue> from(const lumora::platform::Point& point);
  static std::optional<lumora::platform::AXValue> from(const lumora::platform::Size& size);
  static std::optional<lumora::platform::AXValue> from(const lumora::platform::Rect& rect);
};

}  // namespace vitrail
