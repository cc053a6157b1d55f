/*
 * Checks the errors' texts and how EngineError carries them. Window-manipulation cases give their
 * user-facing descriptions, and what() falls back to the case name for the other enumerations. A
 * thrown error is caught only by its own enumeration's exception type, and code() gives back the
 * case.
 */
#include "engine/model/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace vitrail {
namespace {

TEST(WindowManipulationError, DescriptionsAreTheUserFacingTexts) {
  EXPECT_EQ(errorDescription(WindowManipulationError::applicationNotFound),
            "The owning application could not be found");
  EXPECT_EQ(errorDescription(WindowManipulationError::closeButtonNotFound),
            "The window's close button could not be found");
  EXPECT_EQ(errorDescription(WindowManipulationError::invalidValue), "Could not create AXValue for the given value");
}

TEST(EngineError, WhatIsTheDescriptionWhereThereIsOneElseTheCaseName) {
  EXPECT_STREQ(WindowManipulationErrorException(WindowManipulationError::invalidValue).what(),
               "Could not create AXValue for the given value");
  EXPECT_STREQ(AccessibilityErrorException(AccessibilityError::operationFailed).what(), "operationFailed");
  EXPECT_STREQ(ScreenshotErrorException(ScreenshotError::captureFailure).what(), "captureFailure");
}

// EngineError<ScreenshotError> and EngineError<AccessibilityError> are unrelated instantiations of
// one template, so the first handler cannot match; reaching it fails the test.
TEST(EngineError, IsCaughtByItsEnumerationsExceptionTypeWithItsCase) {
  try {
    throw EngineError(ScreenshotError::permissionDenied);
  } catch (const AccessibilityErrorException&) {
    FAIL() << "caught as the wrong enumeration";
  } catch (const ScreenshotErrorException& error) {
    EXPECT_EQ(error.code(), ScreenshotError::permissionDenied);
  }
}

}  // namespace
}  // namespace vitrail
