/*
 * Implements the path-carrying JSON readers. Each reader checks a value's kind and range, and on a
 * mismatch calls fail(), which throws FieldError with a path built by childPath or elementPath.
 * ObjectReader marks every key asked for through required() or optional(). After all reads,
 * finish() can then reject the keys left over. The point, size and rect readers share readNumbers,
 * which fixes the count of numbers and caps each one at ±100000.
 */
#include "platform/sim/scenario/json_object_reader.h"

namespace lumora::platform::sim::scenario {
namespace {

// Far beyond any screen, and small enough that sizes and pictures derived from them stay sane.
constexpr double kMaxCoordinate = 100000;

// A wrong length and a non-number element give the same message. For example, a three-element
// frame read with count 4 reports "expected 4 numbers".
std::vector<double> readNumbers(const Json& json, const std::string& path, std::size_t count) {
  const std::string expected = "expected " + std::to_string(count) + " numbers";
  if (!json.is_array() || json.size() != count) fail(path, expected);
  std::vector<double> numbers;
  for (const Json& item : json) {
    if (!item.is_number()) fail(path, expected);
    const double number = item.get<double>();
    if (number < -kMaxCoordinate || number > kMaxCoordinate) fail(path, "expected numbers from -100000 to 100000");
    numbers.push_back(number);
  }
  return numbers;
}

}  // namespace

void fail(const std::string& path, const std::string& message) { throw FieldError{path, message}; }

// An empty path stands for the top level. childPath("", "timeline") is "timeline", and
// childPath("timeline[3]", "window") is "timeline[3].window".
std::string childPath(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// elementPath("timeline", 3) gives "timeline[3]".
std::string elementPath(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

std::string readString(const Json& json, const std::string& path) {
  if (!json.is_string()) fail(path, "expected a string");
  return json.get<std::string>();
}

bool readBool(const Json& json, const std::string& path) {
  if (!json.is_boolean()) fail(path, "expected true or false");
  return json.get<bool>();
}

double readNumber(const Json& json, const std::string& path) {
  if (!json.is_number()) fail(path, "expected a number");
  return json.get<double>();
}

double readNumberIn(const Json& json, const std::string& path, double min, double max) {
  // Bounds are written out in full ("1000000", not "1e+06").
  const auto bound = [](double v) {
    // A bound that survives a round trip through int64 is printed as an integer, e.g. 1000000. A
    // bound such as 0.5 does not, and goes to formatNumber.
    return v == static_cast<double>(static_cast<std::int64_t>(v)) ? std::to_string(static_cast<std::int64_t>(v))
                                                                  : formatNumber(v);
  };
  const double number = readNumber(json, path);
  if (number < min || number > max) fail(path, "expected a number from " + bound(min) + " to " + bound(max));
  return number;
}

std::int64_t readInteger(const Json& json, const std::string& path, std::int64_t min, std::int64_t max) {
  const std::string expected = "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // Unsigned JSON integers are compared with max before the cast to int64. With a non-negative
  // max, a value such as 2^63 is therefore rejected instead of turning negative.
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(max)) fail(path, expected);
    const auto signedValue = static_cast<std::int64_t>(value);
    if (signedValue < min) fail(path, expected);
    return signedValue;
  }
  // Fractional numbers such as 2.5 fail here even when inside the range, since only integer kinds
  // pass.
  if (!json.is_number_integer()) fail(path, expected);
  const auto value = json.get<std::int64_t>();
  if (value < min || value > max) fail(path, expected);
  return value;
}

Point readPoint(const Json& json, const std::string& path) {
  const auto n = readNumbers(json, path, 2);
  return {n[0], n[1]};
}

Size readSize(const Json& json, const std::string& path) {
  const auto n = readNumbers(json, path, 2);
  // Each dimension must be at least 0; a zero width or height is accepted.
  if (n[0] < 0 || n[1] < 0) fail(path, "a size cannot be negative");
  return {n[0], n[1]};
}

Rect readRect(const Json& json, const std::string& path) {
  const auto n = readNumbers(json, path, 4);
  // Only the last two numbers, width and height, must be non-negative. The origin may lie anywhere
  // within ±100000.
  if (n[2] < 0 || n[3] < 0) fail(path, "a size cannot be negative");
  return {{n[0], n[1]}, {n[2], n[3]}};
}

const Json& readArray(const Json& json, const std::string& path) {
  if (!json.is_array()) fail(path, "expected an array");
  // Returns the same reference, so a caller can iterate it directly after the check.
  return json;
}

std::string listOfNames(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Names before the last are joined with ", " and the last with " or ". For [bottom, left,
    // right] this gives "bottom, left or right". A single name stands alone, and an empty list
    // gives an empty string.
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

ObjectReader::ObjectReader(const Json& json, std::string path) : json_(json), path_(std::move(path)) {
  // Only a reference to the JSON is kept, so the JSON must outlive the reader.
  if (!json_.is_object()) fail(path_, "expected an object");
}

bool ObjectReader::has(const std::string& key) const { return json_.contains(key); }

const Json& ObjectReader::required(const std::string& key) {
  const Json* field = optional(key);
  // required goes through optional, so the key counts as read even when it is missing.
  if (field == nullptr) fail(pathOf(key), "missing");
  return *field;
}

const Json* ObjectReader::optional(const std::string& key) {
  // The key is recorded before the lookup, whether or not the field is present.
  read_.insert(key);
  auto it = json_.find(key);
  return it == json_.end() ? nullptr : &*it;
}

void ObjectReader::finish() const {
  for (const auto& [key, value] : json_.items()) {
    // Json is ordered_json, so items() runs in file order and the first unread key in the file is
    // the one reported.
    if (!read_.contains(key)) fail(pathOf(key), "unknown field");
  }
}

}  // namespace lumora::platform::sim::scenario
