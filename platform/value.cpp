/*
 * Reads a platform Value by kind. Each accessor answers only when the variant holds exactly that
 * alternative and never converts between kinds. Arrays, dictionaries and data sit behind shared
 * pointers, so their accessors unwrap the pointer and equality compares their contents rather than
 * the pointers.
 */
#include "platform/value.h"

namespace lumora::platform {

// Converts whichever alternative is held; Number(3) gives 3.0.
double Number::toDouble() const {
  return std::visit([](auto n) { return static_cast<double>(n); }, v);
}

// The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
std::int64_t Number::toInt64() const {
  return std::visit([](auto n) { return static_cast<std::int64_t>(n); }, v);
}

// get_if yields null for any other alternative, so an AXValue holding a size answers nullopt here.
std::optional<Point> AXValue::point() const {
  if (auto* p = std::get_if<Point>(&v)) return *p;
  return std::nullopt;
}
std::optional<Size> AXValue::size() const {
  if (auto* s = std::get_if<Size>(&v)) return *s;
  return std::nullopt;
}
std::optional<Rect> AXValue::rect() const {
  if (auto* r = std::get_if<Rect>(&v)) return *r;
  return std::nullopt;
}

// A Number 1 is not read as true; only a stored bool answers.
std::optional<bool> Value::boolean() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}
std::optional<Number> Value::number() const {
  if (auto* n = std::get_if<Number>(&v_)) return *n;
  return std::nullopt;
}
// The pointer points into this Value and stays valid only while it lives unchanged.
const std::string* Value::string() const { return std::get_if<std::string>(&v_); }
const Url* Value::url() const { return std::get_if<Url>(&v_); }
const AXValue* Value::axValue() const { return std::get_if<AXValue>(&v_); }
const Element* Value::element() const { return std::get_if<Element>(&v_); }
// The array may be shared with copies of this Value; the pointer is to that shared content.
const Array* Value::array() const {
  auto* p = std::get_if<std::shared_ptr<const Array>>(&v_);
  return p ? p->get() : nullptr;
}
const Dictionary* Value::dictionary() const {
  auto* p = std::get_if<std::shared_ptr<const Dictionary>>(&v_);
  return p ? p->get() : nullptr;
}
const Data* Value::data() const {
  auto* p = std::get_if<std::shared_ptr<const Data>>(&v_);
  return p ? p->get() : nullptr;
}
const Image* Value::image() const { return std::get_if<Image>(&v_); }

// Both a non-dictionary and a missing key give nullptr, so chained lookups must check each step.
const Value* Value::find(const std::string& key) const {
  const Dictionary* d = dictionary();
  if (!d) return nullptr;
  auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

// Different alternatives are never equal, so Value(true) differs from Value(1). Shared collections
// are dereferenced, because comparing the shared pointers would compare addresses; the
// constructors always allocate them, so the pointers are not null.
bool operator==(const Value& a, const Value& b) {
  if (a.v_.index() != b.v_.index()) return false;
  switch (a.kind()) {
    case Value::Kind::array: return *a.array() == *b.array();
    case Value::Kind::dictionary: return *a.dictionary() == *b.dictionary();
    case Value::Kind::data: return *a.data() == *b.data();
    default: return a.v_ == b.v_;
  }
}

}  // namespace lumora::platform
