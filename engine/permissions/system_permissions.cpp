/*
 * Implements SystemPermissions over the current platform and runtime. The published pair lives in
 * a shared Published block guarded by a mutex. refresh() polls the platform on the runtime pool
 * and writes the screen-recording result into ScreenRecordingAnswer right there. It then posts to
 * the main executor, which updates Published and emits on its Subject only when the pair changed.
 * Request methods trigger a platform prompt and then open the matching System Settings page built
 * from the constants below.
 */
#include "engine/permissions/system_permissions.h"

#include <mutex>

#include "engine/logging/logger.h"
#include "engine/permissions/headless_mode.h"
#include "engine/permissions/screen_recording_answer.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace vitrail {
namespace {

namespace platform = lumora::platform;
namespace runtime = lumora::runtime;

constexpr const char* kSettingsScheme = "x-apple.systempreferences:";
constexpr const char* kSecurityPane = "com.apple.preference.security";
constexpr const char* kAccessibilityAnchor = "Privacy_Accessibility";
constexpr const char* kScreenCaptureAnchor = "Privacy_ScreenCapture";

// A 1×1 stream is the cheapest way to make the platform ask; it is never started.
constexpr std::size_t kPromptStreamWidth = 1;
constexpr std::size_t kPromptStreamHeight = 1;

}  // namespace

// What refresh() publishes into; its main-executor step holds it weakly so that a refresh landing
// after the instance went does nothing.
struct SystemPermissions::Published {
  explicit Published(PermissionState initial) : state(initial) {}

  PermissionState read() const {
    std::lock_guard lock(mutex);
    return state;
  }

  void assignIfChanged(PermissionState fresh) {
    {
      std::lock_guard lock(mutex);
      if (fresh == state) return;
      state = fresh;
    }
    // The lock is released before send, so a subscriber that calls read() does not block on the
    // same non-recursive mutex.
    changes.send(fresh);
  }

  mutable std::mutex mutex;
  PermissionState state;
  runtime::Subject<PermissionState> changes;
};

SystemPermissions& SystemPermissions::shared() {
  static SystemPermissions instance;
  return instance;
}

// hasAccessibility() is called while published_ is still being built; it is static and touches no
// member.
SystemPermissions::SystemPermissions()
    : published_(std::make_shared<Published>(
          PermissionState{hasAccessibility(), ScreenRecordingAnswer::cached()})) {}

SystemPermissions::~SystemPermissions() = default;

bool SystemPermissions::hasAccessibility() { return platform::current().accessibility().isProcessTrusted(); }

// Headless is checked again here because the cached answer may have been computed before headless
// mode was turned on.
bool SystemPermissions::hasScreenRecording() { return !headlessMode() && ScreenRecordingAnswer::cached(); }

std::string SystemPermissions::settingsPageURL(PermissionType type) {
  const char* anchor = type == PermissionType::accessibility ? kAccessibilityAnchor : kScreenCaptureAnchor;
  // The URL is scheme, then pane, then a question mark, then the anchor; any type other than
  // accessibility gets the screen-capture anchor.
  return std::string(kSettingsScheme) + kSecurityPane + "?" + anchor;
}

void SystemPermissions::requestAccessibility() {
  platform::current().accessibility().isProcessTrustedWithOptions(true);
  openPrivacySettings(PermissionType::accessibility);
}

void SystemPermissions::requestScreenRecording() {
  if (headlessMode()) {
    Logger::debug("requestScreenRecording skipped — headless mode is active");
    return;
  }
  platform::WindowServer& windowServer = platform::current().windowServer();
  windowServer.createDisplayStream(windowServer.mainDisplayID(), kPromptStreamWidth, kPromptStreamHeight);
  openPrivacySettings(PermissionType::screenRecording);
}

void SystemPermissions::openPrivacySettings(PermissionType type) {
  platform::current().workspace().openURL(settingsPageURL(type));
}

void SystemPermissions::refresh() {
  std::weak_ptr<Published> target = published_;
  runtime::current().pool().post([target = std::move(target)] {
    const bool accessibility = platform::current().accessibility().isProcessTrusted();
    const bool screenRecording =
        !headlessMode() && platform::current().windowServer().preflightScreenCaptureAccess();
    // The cached answer is replaced here on the pool thread even when the instance is already
    // gone, so hasScreenRecording() follows every refresh.
    ScreenRecordingAnswer::store(screenRecording);
    runtime::current().main().post([target, fresh = PermissionState{accessibility, screenRecording}] {
      // Runs on the main executor, so subscribers receive changes there; two refreshes that read
      // the same values publish once.
      if (std::shared_ptr<Published> published = target.lock()) published->assignIfChanged(fresh);
    });
  });
}

PermissionState SystemPermissions::currentState() const { return published_->read(); }

runtime::Subject<PermissionState>& SystemPermissions::stateChanges() { return published_->changes; }

}  // namespace vitrail
