#pragma once

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/value.h"

namespace lumora::platform::desktop {

// A value that has no JSON form, or JSON that is no value. `what()` names it ("a URL", "null").
class UnsupportedValue : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Booleans, numbers (integral and floating kept apart), strings, arrays and dictionaries, nested
// freely; numbers must be finite. Throws UnsupportedValue for every other kind.
nlohmann::json toJson(const Value& value);

// The inverse of toJson. Throws UnsupportedValue for null and for integers beyond 64-bit signed.
Value fromJson(const nlohmann::json& json);

}  // namespace lumora::platform::desktop
