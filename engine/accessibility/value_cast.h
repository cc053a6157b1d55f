#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/element.h"
#include "platform/geometry.h"
#include "platform/value.h"

namespace vitrail {

// Conversion of a platform value to a requested type, with the platform's bridging rules: the
// conversion succeeds only when the value really is of that kind, and a number converts to an
// integer type only when it is exactly representable (5.5 is no integer, -1 no unsigned one).
// A Boolean also reads from a number that is exactly 0 or 1, as the platform bridges them.
//
// Specialise ValueCast<T> to make another type readable through AXElement::attribute<T>.
template <class T>
struct ValueCast;

template <class T>
std::optional<T> valueAs(const lumora::platform::Value& value) {
  return ValueCast<T>::from(value);
}

template <std::integral T>
requires(!std::same_as<T, bool>) struct ValueCast<T> {
  static std::optional<T> from(const lumora::platform::Value& value) {
    auto number = value.number();
    if (!number) return std::nullopt;
    if (number->isIntegral()) return fromInteger(number->toInt64());
    const double d = number->toDouble();
    // Doubles at the edge of the 64-bit range round; only whole numbers well inside it convert.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 0x1p62) return std::nullopt;
    return fromInteger(static_cast<std::int64_t>(d));
  }

 private:
  static std::optional<T> fromInteger(std::int64_t i) {
    if constexpr (std::is_signed_v<T>) {
      if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max()) return std::nullopt;
    } else {
      if (i < 0 || static_cast<std::uint64_t>(i) > std::numeric_limits<T>::max()) return std::nullopt;
    }
    return static_cast<T>(i);
  }
};

template <>
struct ValueCast<bool> {
  static std::optional<bool> from(const lumora::platform::Value& value) {
    if (auto b = value.boolean()) return b;
    auto i = valueAs<std::int64_t>(value);
    if (i == 0 || i == 1) return *i == 1;
    return std::nullopt;
  }
};

template <>
struct ValueCast<double> {
  static std::optional<double> from(const lumora::platform::Value& value) {
    if (auto number = value.number()) return number->toDouble();
    return std::nullopt;
  }
};

template <>
struct ValueCast<std::string> {
  static std::optional<std::string> from(const lumora::platform::Value& value) {
    if (const std::string* s = value.string()) return *s;
    return std::nullopt;
  }
};

template <>
struct ValueCast<lumora::platform::Url> {
  static std::optional<lumora::platform::Url> from(const lumora::platform::Value& value) {
    if (const lumora::platform::Url* u = value.url()) return *u;
    return std::nullopt;
  }
};

// Points and sizes travel as accessibility value objects of their own type; a value object of
// another type does not convert.
template <>
struct ValueCast<lumora::platform::Point> {
  static std::optional<lumora::platform::Point> from(const lumora::platform::Value& value) {
    if (const lumora::platform::AXValue* ax = value.axValue()) return ax->point();
    return std::nullopt;
  }
};

template <>
struct ValueCast<lumora::platform::Size> {
  static std::optional<lumora::platform::Size> from(const lumora::platform::Value& value) {
    if (const lumora::platform::AXValue* ax = value.axValue()) return ax->size();
    return std::nullopt;
  }
};

template <>
struct ValueCast<lumora::platform::Element> {
  static std::optional<lumora::platform::Element> from(const lumora::platform::Value& value) {
    if (const lumora::platform::Element* e = value.element()) return *e;
    return std::nullopt;
  }
};

template <>
struct ValueCast<lumora::platform::Dictionary> {
  static std::optional<lumora::platform::Dictionary> from(const lumora::platform::Value& value) {
    if (const lumora::platform::Dictionary* d = value.dictionary()) return *d;
    return std::nullopt;
  }
};

// A list converts only when every item converts, as a typed array bridges on the platform.
template <class T>
struct ValueCast<std::vector<T>> {
  static std::optional<std::vector<T>> from(const lumora::platform::Value& value) {
    const lumora::platform::Array* a = value.array();
    if (!a) return std::nullopt;
    std::vector<T> items;
    items.reserve(a->size());
    for (const lumora::platform::Value& item : *a) {
      std::optional<T> converted = valueAs<T>(item);
      if (!converted) return std::nullopt;
      items.push_back(std::move(*converted));
    }
    return items;
  }
};

// The raw value, whatever its kind.
template <>
struct ValueCast<lumora::platform::Value> {
  static std::optional<lumora::platform::Value> from(const lumora::platform::Value& value) {
    if (value.isAbsent()) return std::nullopt;
    return value;
  }
};

}  // namespace vitrail
