#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vitrail {

// The engine's typed errors.
//
// Convention: the engine reports a failure a caller can act on by throwing EngineError<E>, where E
// is one of the enumerations below (`throw EngineError(AccessibilityError::operationFailed)`).
// Callers catch the one they handle (`catch (const AccessibilityErrorException&)`) and read the
// case from code(). Every other failure reads as an absent value or an empty list, never as an
// exception. what() is the case's user-facing description where it has one, else the case name.

enum class AccessibilityError { operationFailed, timeout, invalidElement };
enum class ScreenshotError { permissionDenied, captureFailure, invalidWindow, timeout };
enum class WindowManipulationError { applicationNotFound, closeButtonNotFound, invalidValue };

std::string_view caseName(AccessibilityError error);
std::string_view caseName(ScreenshotError error);
std::string_view caseName(WindowManipulationError error);

// The user-facing description; only window-manipulation errors carry one.
std::string_view errorDescription(WindowManipulationError error);

template <class E>
class EngineError : public std::exception {
 public:
  explicit EngineError(E code) : code_(code), message_(textOf(code)) {}

  E code() const noexcept { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  static std::string textOf(E code) {
    if constexpr (requires { errorDescription(code); }) {
      return std::string(errorDescription(code));
    } else {
      return std::string(caseName(code));
    }
  }

  E code_;
  std::string message_;
};

using AccessibilityErrorException = EngineError<AccessibilityError>;
using ScreenshotErrorException = EngineError<ScreenshotError>;
using WindowManipulationErrorException = EngineError<WindowManipulationError>;

}  // namespace vitrail
