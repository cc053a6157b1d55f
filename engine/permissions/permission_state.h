#pragma once

namespace vitrail {

// The two user permissions the engine depends on, as last seen.
struct PermissionState {
  bool accessibilityGranted = false;
  bool screenCaptureGranted = false;

  bool allGranted() const { return accessibilityGranted && screenCaptureGranted; }
  friend bool operator==(const PermissionState&, const PermissionState&) = default;
};

}  // namespace vitrail
