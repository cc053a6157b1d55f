#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/accessibility/value_cast.h"
#include "engine/model/errors.h"
#include "engine/model/identifiers.h"
#include "platform/accessibility.h"
#include "platform/element.h"
#include "platform/geometry.h"
#include "platform/value.h"

namespace vitrail {

// The engine's typed view of one accessibility element of another application.
//
// Error convention, relied on by every caller in the engine: only the platform's cannot-complete
// answer (-25204: the target did not answer within the messaging timeout, or is busy) is an
// error, thrown as AccessibilityErrorException(AccessibilityError::operationFailed). Every other
// failure — no such attribute, no value, an element that is gone, a value of another kind, a
// private call the platform lacks — reads as an absent value, and writes and actions that fail
// for those reasons return normally. Callers that need to know whether a write took effect read
// the attribute back.
//
// A small value: copying retains the platform element, equality and hash are the platform's
// object equality and hash. Holds no other state and is safe to use from any thread; every call
// blocks for at most the element's messaging timeout, so the engine never calls it on the main
// thread.
//
// The windows of a process from both of its sources ("AXWindows" and the brute-force scan) come
// from vitrail::allWindows() in engine/enumeration, which owns that scan.
class AXElement {
 public:
  // A null element: names nothing; every read of it is absent.
  AXElement() = default;
  explicit AXElement(lumora::platform::Element element) : element_(std::move(element)) {}

  static AXElement application(Pid pid);
  static AXElement systemWide();

  const lumora::platform::Element& element() const { return element_; }
  bool isNull() const { return element_.isNull(); }

  // Any attribute converted to T (see ValueCast): absent when the read fails with any code other
  // than -25204 or when the value is of another kind; throws on -25204.
  template <class T>
  std::optional<T> attribute(const std::string& name) const {
    std::optional<lumora::platform::Value> value = copyValue(name);
    if (!value) return std::nullopt;
    return valueAs<T>(*value);
  }

  std::optional<std::string> title() const;
  std::optional<std::string> role() const;
  std::optional<std::string> subrole() const;
  // False when the attribute is absent or not a Boolean; throws on -25204.
  bool isMinimized() const;
  bool isFullscreen() const;
  bool isMainWindow() const;
  std::optional<lumora::platform::Point> position() const;
  std::optional<lumora::platform::Size> size() const;
  std::optional<AXElement> parent() const;
  std::optional<std::vector<AXElement>> children() const;
  std::optional<std::vector<AXElement>> windows() const;
  std::optional<AXElement> focusedWindow() const;
  std::optional<AXElement> closeButton() const;
  std::optional<AXElement> minimizeButton() const;
  std::optional<AXElement> zoomButton() const;

  // The window number the platform gives this element, 0 included; absent on any failure other
  // than -25204 (and when the platform lacks the call); throws on -25204.
  std::optional<WindowID> windowID() const;
  // Same rules as windowID().
  std::optional<Pid> processID() const;

  // Throw on -25204; every other failure is ignored.
  void setAttribute(const std::string& name, const lumora::platform::Value& value) const;
  void performAction(const std::string& action) const;
  // Registers this element with the observer, without context. Already registered, unsupported
  // and not implemented are no failures; every other code throws.
  void addNotification(lumora::platform::AXObserver& observer, const std::string& notification) const;
  // True when the platform accepted the timeout.
  bool setMessagingTimeout(float seconds) const;

  friend bool operator==(const AXElement&, const AXElement&) = default;
  std::size_t hash() const { return element_.hash(); }

 private:
  // The raw value; absent on any failure other than -25204, which throws.
  std::optional<lumora::platform::Value> copyValue(const std::string& name) const;

  lumora::platform::Element element_;
};

struct AXElementHash {
  std::size_t operator()(const AXElement& e) const { return e.hash(); }
};

// Runs an accessibility read for a caller that treats an application that does not answer like
// one that has no value: the read's empty result (absent, or false) instead of the error.
template <class Read>
auto absentOnFailure(Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const AccessibilityErrorException&) {
    return {};
  }
}

template <>
struct ValueCast<AXElement> {
  static std::optional<AXElement> from(const lumora::platform::Value& value) {
    if (const lumora::platform::Element* e = value.element()) return AXElement(*e);
    return std::nullopt;
  }
};

}  // namespace vitrail
