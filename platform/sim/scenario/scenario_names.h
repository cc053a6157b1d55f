#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/scenario/scenario.h"

// The words of the scenario format for the values it names, shared by the loader (which reads
// them) and the runner (which writes them back in its account).
namespace lumora::platform::sim::scenario {

template <class E>
using NameTable = std::vector<std::pair<std::string, E>>;

const NameTable<ActivationPolicy>& policyNames();
const NameTable<DockEdge>& dockEdgeNames();
const NameTable<MouseButton>& buttonNames();
const NameTable<std::uint64_t>& modifierNames();  // modifier flags
const NameTable<ScrollPhase>& scrollPhaseNames();
const NameTable<CaptureFault>& captureFaultNames();
const NameTable<ShareableContentFault>& shareableContentFaultNames();
const NameTable<PrivateCall>& privateCallNames();
const NameTable<Print::What>& printNames();  // without the comment
const NameTable<ClickCardButton::Button>& cardButtonNames();
const NameTable<OverlayChange::Anchor>& overlayAnchorNames();
const NameTable<OverlayChange::Horizontal>& overlayHorizontalNames();
const NameTable<OverlayChange::Vertical>& overlayVerticalNames();
const NameTable<OverlayChange::Visibility>& overlayVisibilityNames();

// The word for a value ("?" for one the table lacks).
template <class E>
std::string nameOf(const NameTable<E>& names, E value) {
  for (const auto& [name, named] : names) {
    if (named == value) return name;
  }
  return "?";
}

}  // namespace lumora::platform::sim::scenario
