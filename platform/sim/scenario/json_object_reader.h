#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.h"

// Reading a scenario's JSON with a path for every value, so that a problem can be reported where it
// is ("timeline[3].window.frame: expected 4 numbers"). Problems are thrown as `FieldError` and
// caught by the loader; nothing here escapes it.
namespace lumora::platform::sim::scenario {

using Json = nlohmann::ordered_json;

struct FieldError {
  std::string path;
  std::string message;
};

[[noreturn]] void fail(const std::string& path, const std::string& message);

std::string childPath(const std::string& path, const std::string& key);
std::string elementPath(const std::string& path, std::size_t index);

// Value readers: each checks the JSON kind (and range) and names what it expected.
std::string readString(const Json& json, const std::string& path);
bool readBool(const Json& json, const std::string& path);
double readNumber(const Json& json, const std::string& path);
double readNumberIn(const Json& json, const std::string& path, double min, double max);
// A whole number in [min, max].
std::int64_t readInteger(const Json& json, const std::string& path, std::int64_t min, std::int64_t max);
Point readPoint(const Json& json, const std::string& path);  // [x, y]
Size readSize(const Json& json, const std::string& path);    // [width, height], not negative
Rect readRect(const Json& json, const std::string& path);    // [x, y, width, height], size not negative
const Json& readArray(const Json& json, const std::string& path);

// One of the named values; the message lists them ("unknown edge 'top' (expected bottom, left or right)").
template <class E>
E readEnum(const Json& json, const std::string& path, const std::string& what,
           const std::vector<std::pair<std::string, E>>& names);
// "a, b or c"
std::string listOfNames(const std::vector<std::string>& names);

// The fields of one JSON object. Every field read is remembered so that `finish()` can reject the
// ones nobody asked for: a misspelt key must not pass silently.
class ObjectReader {
 public:
  ObjectReader(const Json& json, std::string path);

  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& key) const { return childPath(path_, key); }
  bool has(const std::string& key) const;

  // The field's JSON, or a "missing" error.
  const Json& required(const std::string& key);
  // The field's JSON, or null when absent.
  const Json* optional(const std::string& key);

  // Reads a field with a value reader `read(json, path)`.
  template <class Read>
  auto required(const std::string& key, Read read) {
    return read(required(key), pathOf(key));
  }
  template <class Read, class T>
  T optional(const std::string& key, T fallback, Read read) {
    const Json* field = optional(key);
    return field == nullptr ? std::move(fallback) : T(read(*field, pathOf(key)));
  }

  // Rejects the first field (in file order) that was never read.
  void finish() const;

 private:
  const Json& json_;
  std::string path_;
  std::set<std::string> read_;
};

template <class E>
E readEnum(const Json& json, const std::string& path, const std::string& what,
           const std::vector<std::pair<std::string, E>>& names) {
  const std::string text = readString(json, path);
  std::vector<std::string> known;
  for (const auto& [name, value] : names) {
    if (name == text) return value;
    known.push_back(name);
  }
  fail(path, "unknown " + what + " '" + text + "' (expected " + listOfNames(known) + ")");
}

}  // namespace lumora::platform::sim::scenario
