#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/element.h"
#include "platform/geometry.h"
#include "platform/image.h"

namespace lumora::platform {

// A number as the platform hands it over: integral or floating.
struct Number {
  std::variant<std::int64_t, double> v{std::int64_t{0}};
  Number() = default;
  Number(std::int64_t i) : v(i) {}  // NOLINT: numbers convert implicitly, as on the platform
  Number(int i) : v(std::int64_t{i}) {}  // NOLINT
  Number(std::uint32_t i) : v(std::int64_t{i}) {}  // NOLINT
  Number(double d) : v(d) {}  // NOLINT

  bool isIntegral() const { return std::holds_alternative<std::int64_t>(v); }
  double toDouble() const;
  std::int64_t toInt64() const;  // truncates a floating number
  friend bool operator==(const Number&, const Number&) = default;
};

struct Url {
  std::string text;
  friend bool operator==(const Url&, const Url&) = default;
};

// An accessibility value object: a point (type 1), size (type 2) or rectangle (type 3).
struct AXValue {
  enum class Type : int { point = 1, size = 2, rect = 3 };
  std::variant<Point, Size, Rect> v;

  Type type() const { return static_cast<Type>(v.index() + 1); }
  // The conversion of AXValueGetValue: succeeds only for the value's own type.
  std::optional<Point> point() const;
  std::optional<Size> size() const;
  std::optional<Rect> rect() const;
  friend bool operator==(const AXValue&, const AXValue&) = default;
};

using Data = std::vector<std::uint8_t>;

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;

// What a platform call hands back: absent, or one of the platform's value kinds. Arrays and
// dictionaries are immutable and shared, like the platform's own collections.
class Value {
 public:
  enum class Kind { absent, boolean, number, string, url, axValue, element, array, dictionary, data, image };

  Value() = default;
  Value(bool b) : v_(b) {}  // NOLINT: values convert implicitly from what they hold
  Value(Number n) : v_(n) {}  // NOLINT
  Value(int i) : v_(Number(i)) {}  // NOLINT
  Value(std::int64_t i) : v_(Number(i)) {}  // NOLINT
  Value(std::uint32_t i) : v_(Number(i)) {}  // NOLINT
  Value(double d) : v_(Number(d)) {}  // NOLINT
  Value(std::string s) : v_(std::move(s)) {}  // NOLINT
  Value(const char* s) : v_(std::string(s)) {}  // NOLINT
  Value(Url u) : v_(std::move(u)) {}  // NOLINT
  Value(AXValue a) : v_(std::move(a)) {}  // NOLINT
  Value(Point p) : v_(AXValue{p}) {}  // NOLINT
  Value(Size s) : v_(AXValue{s}) {}  // NOLINT
  Value(Rect r) : v_(AXValue{r}) {}  // NOLINT
  Value(Element e) : v_(std::move(e)) {}  // NOLINT
  Value(Array a) : v_(std::make_shared<const Array>(std::move(a))) {}  // NOLINT
  Value(Dictionary d) : v_(std::make_shared<const Dictionary>(std::move(d))) {}  // NOLINT
  Value(Data d) : v_(std::make_shared<const Data>(std::move(d))) {}  // NOLINT
  Value(Image i) : v_(std::move(i)) {}  // NOLINT

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isAbsent() const { return kind() == Kind::absent; }

  std::optional<bool> boolean() const;
  std::optional<Number> number() const;
  const std::string* string() const;
  const Url* url() const;
  const AXValue* axValue() const;
  const Element* element() const;
  const Array* array() const;
  const Dictionary* dictionary() const;
  const Data* data() const;
  const Image* image() const;

  // Entry of a dictionary value; absent when this is no dictionary or the key is missing.
  const Value* find(const std::string& key) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, Number, std::string, Url, AXValue, Element,
               std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>,
               std::shared_ptr<const Data>, Image>
      v_;
};

}  // namespace lumora::platform
