#pragma once

#include <string>
#include <utility>

#include "platform/sim/sim_desktop.h"

namespace vitrail::testing {

// Specs of the simulated desktop, built field by field: some of their fields have no default
// initialiser, so aggregate initialisers would have to name every one of them.
inline lumora::platform::sim::AppSpec appSpec(std::string bundleID, std::string name) {
  lumora::platform::sim::AppSpec spec;
  spec.bundleID = std::move(bundleID);
  spec.name = std::move(name);
  return spec;
}

// A window with `title`, adjusted by `adjust` (WindowSpec&) when given.
template <class Adjust = void (*)(lumora::platform::sim::WindowSpec&)>
lumora::platform::sim::WindowSpec windowSpec(
    std::string title, Adjust adjust = [](lumora::platform::sim::WindowSpec&) {}) {
  lumora::platform::sim::WindowSpec spec;
  spec.title = std::move(title);
  adjust(spec);
  return spec;
}

}  // namespace vitrail::testing
