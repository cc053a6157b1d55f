#include "platform/sim/world.h"

#include <algorithm>

namespace lumora::platform::sim {

bool ObserverRecord::isRegistered(const ElementKey& element, const std::string& name) const {
  return std::any_of(registrations.begin(), registrations.end(),
                     [&](const Registration& r) { return r.element == element && r.name == name; });
}

}  // namespace lumora::platform::sim
