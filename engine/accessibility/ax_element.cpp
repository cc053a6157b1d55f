/*
 * Wraps the platform's accessibility calls for one element and maps their error codes, reaching
 * the service through the current platform on every call. Only `cannotComplete` raises
 * AccessibilityErrorException; any other failed read comes back as an empty optional. Typed
 * getters go through `attribute<T>`, while setters and actions return nothing and throw only on
 * that same code.
 */
#include "engine/accessibility/ax_element.h"

#include <utility>

#include "engine/model/errors.h"
#include "platform/platform.h"

namespace vitrail {
namespace {

namespace ax = lumora::platform::ax;
using lumora::platform::AXError;

lumora::platform::Accessibility& accessibility() { return lumora::platform::current().accessibility(); }

// This is the only code treated as a failed operation. Every other code passes, so a write or
// action refused for another reason goes unreported.
void throwIfCannotComplete(AXError error) {
  if (error == AXError::cannotComplete) throw AccessibilityErrorException(AccessibilityError::operationFailed);
}

// Throws first on `cannotComplete`, then turns any other non-ok result into nullopt, so callers
// cannot tell a missing attribute from other errors.
template <class T>
std::optional<T> valueOrThrow(lumora::platform::AXResult<T>&& result) {
  throwIfCannotComplete(result.error);
  if (!result.ok()) return std::nullopt;
  return std::move(result.value);
}

}  // namespace

AXElement AXElement::application(Pid pid) { return AXElement(accessibility().createApplication(pid)); }

AXElement AXElement::systemWide() { return AXElement(accessibility().createSystemWide()); }

// Raw access by attribute name, for values without a typed getter.
std::optional<lumora::platform::Value> AXElement::copyValue(const std::string& name) const {
  return valueOrThrow(accessibility().copyAttributeValue(element_, name));
}

std::optional<std::string> AXElement::title() const { return attribute<std::string>(ax::kTitle); }
std::optional<std::string> AXElement::role() const { return attribute<std::string>(ax::kRole); }
std::optional<std::string> AXElement::subrole() const { return attribute<std::string>(ax::kSubrole); }

// A flag that comes back absent reads as false.
bool AXElement::isMinimized() const { return attribute<bool>(ax::kMinimized).value_or(false); }
bool AXElement::isFullscreen() const { return attribute<bool>(ax::kFullScreen).value_or(false); }
bool AXElement::isMainWindow() const { return attribute<bool>(ax::kMain).value_or(false); }

std::optional<lumora::platform::Point> AXElement::position() const {
  return attribute<lumora::platform::Point>(ax::kPosition);
}
std::optional<lumora::platform::Size> AXElement::size() const { return attribute<lumora::platform::Size>(ax::kSize); }

std::optional<AXElement> AXElement::parent() const { return attribute<AXElement>(ax::kParent); }
std::optional<std::vector<AXElement>> AXElement::children() const {
  return attribute<std::vector<AXElement>>(ax::kChildren);
}
std::optional<std::vector<AXElement>> AXElement::windows() const {
  return attribute<std::vector<AXElement>>(ax::kWindows);
}
std::optional<AXElement> AXElement::focusedWindow() const { return attribute<AXElement>(ax::kFocusedWindow); }
std::optional<AXElement> AXElement::closeButton() const { return attribute<AXElement>(ax::kCloseButton); }
std::optional<AXElement> AXElement::minimizeButton() const { return attribute<AXElement>(ax::kMinimizeButton); }
std::optional<AXElement> AXElement::zoomButton() const { return attribute<AXElement>(ax::kZoomButton); }

std::optional<WindowID> AXElement::windowID() const {
  // A platform without the private call answers as if the call had failed.
  auto result = accessibility().getWindow(element_);
  // No result at all means the platform lacks the call; a result that is present still goes
  // through the usual error mapping.
  if (!result) return std::nullopt;
  return valueOrThrow(*std::move(result));
}

std::optional<Pid> AXElement::processID() const { return valueOrThrow(accessibility().getPid(element_)); }

void AXElement::setAttribute(const std::string& name, const lumora::platform::Value& value) const {
  throwIfCannotComplete(accessibility().setAttributeValue(element_, name, value));
}

void AXElement::performAction(const std::string& action) const {
  throwIfCannotComplete(accessibility().performAction(element_, action));
}

void AXElement::addNotification(lumora::platform::AXObserver& observer, const std::string& notification) const {
  // Unsupported, unimplemented or already registered notifications are accepted as done, so
  // registering twice, or on an element that cannot send the notification, does not throw. Any
  // other failure does.
  switch (observer.addNotification(element_, notification, nullptr)) {
    case AXError::success:
    case AXError::notificationUnsupported:
    case AXError::notImplemented:
    case AXError::notificationAlreadyRegistered:
      return;
    default:
      throw AccessibilityErrorException(AccessibilityError::operationFailed);
  }
}

// Unlike the other calls, this one never throws: every error, `cannotComplete` included, becomes
// false.
bool AXElement::setMessagingTimeout(float seconds) const {
  return accessibility().setMessagingTimeout(element_, seconds) == AXError::success;
}

}  // namespace vitrail
