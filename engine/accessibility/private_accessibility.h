#pragma once

#include <cstdint>
#include <optional>

#include "engine/accessibility/ax_element.h"
#include "engine/model/identifiers.h"

namespace vitrail {

// The two private accessibility calls, as the engine uses them. Neither throws: a platform that
// lacks a call answers as if the call had failed.

// The element that a remote token for (pid, element number) names — how windows that the
// application leaves out of "AXWindows" are still reached. None when the platform makes none.
std::optional<AXElement> axCreateElementFromToken(Pid pid, std::uint64_t elementNumber);

// The element's window number; none when the call fails with any code or yields 0 (unlike
// AXElement::windowID(), which passes 0 on and throws on -25204).
std::optional<WindowID> axElementWindowID(const AXElement& element);

}  // namespace vitrail
