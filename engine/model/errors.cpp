/*
 * Maps each error enum value to its case name, and each manipulation error to a readable sentence.
 */
#include "engine/model/errors.h"

namespace vitrail {

std::string_view caseName(AccessibilityError error) {
  switch (error) {
    case AccessibilityError::operationFailed: return "operationFailed";
    case AccessibilityError::timeout: return "timeout";
    case AccessibilityError::invalidElement: return "invalidElement";
  }
  // Reached only for a value outside the listed enumerators, such as one made by a cast. It gives
  // "unknown" instead of running off the end of a function that must return a value.
  return "unknown";
}

std::string_view caseName(ScreenshotError error) {
  switch (error) {
    case ScreenshotError::permissionDenied: return "permissionDenied";
    case ScreenshotError::captureFailure: return "captureFailure";
    case ScreenshotError::invalidWindow: return "invalidWindow";
    case ScreenshotError::timeout: return "timeout";
  }
  return "unknown";
}

std::string_view caseName(WindowManipulationError error) {
  switch (error) {
    case WindowManipulationError::applicationNotFound: return "applicationNotFound";
    case WindowManipulationError::closeButtonNotFound: return "closeButtonNotFound";
    case WindowManipulationError::invalidValue: return "invalidValue";
  }
  return "unknown";
}

// Covers the same three cases as caseName for this enum, but returns sentences meant for display
// instead of identifiers.
std::string_view errorDescription(WindowManipulationError error) {
  switch (error) {
    case WindowManipulationError::applicationNotFound: return "The owning application could not be found";
    case WindowManipulationError::closeButtonNotFound: return "The window's close button could not be found";
    case WindowManipulationError::invalidValue: return "Could not create AXValue for the given value";
  }
  return "unknown";
}

}  // namespace vitrail
