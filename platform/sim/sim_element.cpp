#include "platform/sim/sim_element.h"

#include <memory>

namespace lumora::platform::sim {

bool SimElement::equals(const ElementHandle& other) const {
  const auto* o = dynamic_cast<const SimElement*>(&other);
  return o != nullptr && o->key_ == key_;
}

std::size_t SimElement::hash() const {
  std::size_t h = std::hash<std::int64_t>{}(key_.pid);
  h = h * 31 + static_cast<std::size_t>(key_.kind);
  return h * 1000003 + std::hash<std::uint64_t>{}(key_.id);
}

Element makeElement(ElementKey key) { return Element(std::make_shared<const SimElement>(key)); }

const ElementKey* keyOf(const Element& element) {
  const auto* handle = element.as<SimElement>();
  return handle ? &handle->key() : nullptr;
}

}  // namespace lumora::platform::sim
