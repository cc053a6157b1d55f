/*
 * Wraps an ElementKey in an ElementHandle so that generic Element values can carry this backend's
 * keys. makeElement builds one and keyOf gets the key back for resolving against the model.
 */
#include "platform/x11/x11_element.h"

#include <functional>

namespace lumora::platform::x11 {
namespace {

class X11Element final : public ElementHandle {
 public:
  explicit X11Element(ElementKey key) : key_(key) {}
  const ElementKey& key() const { return key_; }
  bool equals(const ElementHandle& other) const override {
    // A handle from another backend fails the cast, so it compares unequal instead of being
    // compared by key.
    const auto* o = dynamic_cast<const X11Element*>(&other);
    return o != nullptr && o->key_ == key_;
  }
  std::size_t hash() const override {
    const std::size_t h = std::hash<std::uint64_t>{}(key_.id);
    return h ^ (std::hash<Pid>{}(key_.pid) << 1) ^ (static_cast<std::size_t>(key_.kind) << 3);
  }

 private:
  ElementKey key_;
};

}  // namespace

Element makeElement(ElementKey key) { return Element(std::make_shared<X11Element>(key)); }

const ElementKey* keyOf(const Element& element) {
  const auto* handle = element.as<X11Element>();
  return handle != nullptr ? &handle->key() : nullptr;
}

}  // namespace lumora::platform::x11
