/*
 * Turns the platform's two private accessibility calls into optionals that never throw.
 * axCreateElementFromToken builds a remote token from a pid and element number and returns the
 * element it names. axElementWindowID reads an element's window number and treats 0 as no window.
 */
#include "engine/accessibility/private_accessibility.h"

#include "platform/platform.h"
#include "platform/private_window_server/private_window_server.h"

namespace vitrail {

std::optional<AXElement> axCreateElementFromToken(Pid pid, std::uint64_t elementNumber) {
  auto element = lumora::platform::current().accessibility().createWithRemoteToken(
      lumora::platform::makeRemoteToken(pid, elementNumber));
  // A platform without the call (nullopt) and a null element both give none, so callers never
  // receive an AXElement that names nothing.
  if (!element || element->isNull()) return std::nullopt;
  return AXElement(std::move(*element));
}

std::optional<WindowID> axElementWindowID(const AXElement& element) {
  auto result = lumora::platform::current().accessibility().getWindow(element.element());
  // None when the call is missing, fails with any code (cannot-complete included) or yields 0;
  // unlike AXElement::windowID(), this never throws.
  if (!result || !result->ok() || result->value == 0) return std::nullopt;
  return result->value;
}

}  // namespace vitrail
