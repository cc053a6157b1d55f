/*
 * Converts between platform Values and JSON in both directions, recursing through arrays and
 * dictionaries. Kinds with no JSON form, non-finite numbers, null and integers outside 64-bit
 * signed raise UnsupportedValue, whose message names what was refused.
 */
#include "platform/desktop/value_json.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace lumora::platform::desktop {
namespace {

const char* unsupportedKind(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::absent: return "an absent value";
    case Value::Kind::url: return "a URL";
    case Value::Kind::axValue: return "an accessibility value";
    case Value::Kind::element: return "an accessibility element";
    case Value::Kind::data: return "data";
    case Value::Kind::image: return "an image";
    default: return "a value of an unknown kind";
  }
}

nlohmann::json numberToJson(const Number& number) {
  // Integral numbers stay JSON integers, so 3 round-trips as 3 and not 3.0.
  if (number.isIntegral()) return number.toInt64();
  const double value = number.toDouble();
  // JSON has no form for infinity or NaN, so these are refused instead of being written.
  if (!std::isfinite(value)) throw UnsupportedValue("a non-finite number");
  return value;
}

}  // namespace

nlohmann::json toJson(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::boolean: return *value.boolean();
    case Value::Kind::number: return numberToJson(*value.number());
    case Value::Kind::string: return *value.string();
    case Value::Kind::array: {
      nlohmann::json array = nlohmann::json::array();
      for (const Value& element : *value.array()) array.push_back(toJson(element));
      return array;
    }
    case Value::Kind::dictionary: {
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [key, element] : *value.dictionary()) object[key] = toJson(element);
      return object;
    }
    default: throw UnsupportedValue(unsupportedKind(value.kind()));
  }
}

Value fromJson(const nlohmann::json& json) {
  switch (json.type()) {
    case nlohmann::json::value_t::boolean: return json.get<bool>();
    case nlohmann::json::value_t::number_integer: return json.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
      const auto number = json.get<std::uint64_t>();
      // A JSON integer above 9223372036854775807, such as 9223372036854775808, parses as unsigned
      // and cannot fit an int64_t.
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw UnsupportedValue("an integer beyond 64 bits");
      }
      return static_cast<std::int64_t>(number);
    }
    case nlohmann::json::value_t::number_float: return json.get<double>();
    case nlohmann::json::value_t::string: return json.get<std::string>();
    case nlohmann::json::value_t::array: {
      Array array;
      // The array size is known up front, so the storage is reserved once.
      array.reserve(json.size());
      for (const auto& element : json) array.push_back(fromJson(element));
      return array;
    }
    case nlohmann::json::value_t::object: {
      Dictionary dictionary;
      for (const auto& [key, element] : json.items()) dictionary.emplace(key, fromJson(element));
      return dictionary;
    }
    case nlohmann::json::value_t::null: throw UnsupportedValue("null");
    default: throw UnsupportedValue("binary data");
  }
}

}  // namespace lumora::platform::desktop
