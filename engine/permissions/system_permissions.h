#pragma once

#include <memory>
#include <string>

#include "engine/permissions/permission_state.h"
#include "runtime/subject.h"

namespace vitrail {

// The engine's view of its two user permissions: reports them, publishes changes, and opens the
// platform's prompts and the System Settings pages where the user grants them.
//
// One shared instance serves the process; tests build their own. Screen recording is answered
// from the process's cached answer (ScreenRecordingAnswer), which only refresh() replaces. In
// headless mode nothing here prompts.
class SystemPermissions {
 public:
  enum class PermissionType { accessibility, screenRecording };

  static SystemPermissions& shared();

  // Starts from the accessibility trust test and the cached screen-recording answer.
  SystemPermissions();
  ~SystemPermissions();
  SystemPermissions(const SystemPermissions&) = delete;
  SystemPermissions& operator=(const SystemPermissions&) = delete;

  static bool hasAccessibility();
  // False in headless mode; otherwise the cached answer.
  static bool hasScreenRecording();

  // The System Settings page for the permission.
  static std::string settingsPageURL(PermissionType type);

  // Shows the platform's accessibility prompt (when not yet trusted) and opens the settings page.
  void requestAccessibility();
  // Makes the platform ask for screen recording when the user has not decided yet, and opens the
  // settings page; in headless mode it only notes that it skipped.
  void requestScreenRecording();
  void openPrivacySettings(PermissionType type);

  // Asks the platform again off the main thread, replaces the cached screen-recording answer and,
  // back on the main executor, publishes the pair when either flag changed. Does nothing further
  // when this instance is gone by then.
  void refresh();

  PermissionState currentState() const;
  // Receives each new state once, after it replaced the previous one.
  lumora::runtime::Subject<PermissionState>& stateChanges();

 private:
  struct Published;
  std::shared_ptr<Published> published_;
};

}  // namespace vitrail
