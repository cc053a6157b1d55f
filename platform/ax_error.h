#pragma once

#include <cstdint>

namespace lumora::platform {

// The accessibility interface's result codes.
enum class AXError : std::int32_t {
  success = 0,
  failure = -25200,
  illegalArgument = -25201,
  invalidUIElement = -25202,
  invalidUIElementObserver = -25203,
  cannotComplete = -25204,
  attributeUnsupported = -25205,
  actionUnsupported = -25206,
  notificationUnsupported = -25207,
  notImplemented = -25208,
  notificationAlreadyRegistered = -25209,
  notificationNotRegistered = -25210,
  apiDisabled = -25211,
  noValue = -25212,
  parameterizedAttributeUnsupported = -25213,
  notEnoughPrecision = -25214,
};

constexpr std::int32_t code(AXError e) { return static_cast<std::int32_t>(e); }

// A result code with the value a successful call produced.
template <class T>
struct AXResult {
  AXError error = AXError::failure;
  T value{};
  bool ok() const { return error == AXError::success; }
};

}  // namespace lumora::platform
