#include "platform/sim/sim_element.h"

#include <memory>
#include <typeinfo>

namespace lumora::platform::sim {
namespace {

// SimElement is final, so comparing the dynamic type does what a dynamic_cast would, and costs a
// fraction of it: every accessibility call starts here.
const SimElement* simElement(const ElementHandle* handle) {
  return handle != nullptr && typeid(*handle) == typeid(SimElement) ? static_cast<const SimElement*>(handle) : nullptr;
}

}  // namespace

bool SimElement::equals(const ElementHandle& other) const {
  const SimElement* o = simElement(&other);
  return o != nullptr && o->key_ == key_;
}

std::size_t SimElement::hash() const {
  std::size_t h = std::hash<std::int64_t>{}(key_.pid);
  h = h * 31 + static_cast<std::size_t>(key_.kind);
  return h * 1000003 + std::hash<std::uint64_t>{}(key_.id);
}

Element makeElement(ElementKey key) { return Element(std::make_shared<const SimElement>(key)); }

const ElementKey* keyOf(const Element& element) {
  const SimElement* handle = simElement(element.handle());
  return handle ? &handle->key() : nullptr;
}

}  // namespace lumora::platform::sim
