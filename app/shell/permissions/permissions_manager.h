#pragma once

#include <memory>

#include "runtime/spawn.h"
#include "runtime/subject.h"
#include "runtime/task.h"

namespace lumora::platform {
class NotificationCenter;
class NotificationToken;
}  // namespace lumora::platform

namespace lumora::app {

// The application's two privacy permissions, kept current for the whole run: refreshed when
// monitoring starts, by a poll every second while one is missing (every four seconds once both
// are granted) and whenever the application becomes active.
//
// Main thread only. Always owned through a shared_ptr (create()): the poll, the activation
// observer and the refresh tasks hold it weakly and end once it is gone.
class PermissionsManager : public std::enable_shared_from_this<PermissionsManager> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  enum class Flag { accessibilityGranted, screenRecordingGranted, didRequestScreenRecording };
  struct Change {
    Flag flag;
    bool value;
    friend bool operator==(const Change&, const Change&) = default;
  };

  // Both flags start false; nothing is asked of the platform until startMonitoring().
  static std::shared_ptr<PermissionsManager> create();
  explicit PermissionsManager(Passkey);
  ~PermissionsManager();
  PermissionsManager(const PermissionsManager&) = delete;
  PermissionsManager& operator=(const PermissionsManager&) = delete;

  bool accessibilityGranted() const { return accessibilityGranted_; }
  bool screenRecordingGranted() const { return screenRecordingGranted_; }
  // The user asked for screen recording in this run: from then on only the shareable-content
  // query proves the permission, because the preflight answer goes stale after a request.
  bool didRequestScreenRecording() const { return didRequestScreenRecording_; }

  // Both flags are current when it returns; then observes activation and starts the poll.
  void startMonitoring();
  // Ends the poll and the activation observer (shutdown, tests).
  void stopMonitoring();

  void refreshAccessibility();
  // Answers the new screen-recording flag.
  runtime::Task<bool> refreshScreenRecording();
  void requestScreenRecording();
  // Opens the Screen Recording page of the privacy settings.
  void openScreenRecordingPane();

  // Each real change of a flag, announced synchronously after it was stored.
  runtime::Subject<Change>& changes() { return changes_; }

 private:
  static runtime::Task<bool> refreshScreenRecordingWeakly(std::weak_ptr<PermissionsManager> weak);
  static runtime::Task<void> refreshAfterActivation(std::weak_ptr<PermissionsManager> weak);
  static runtime::Task<void> poll(std::weak_ptr<PermissionsManager> weak);

  void assign(Flag flag, bool value);
  bool& field(Flag flag);

  bool accessibilityGranted_ = false;
  bool screenRecordingGranted_ = false;
  bool didRequestScreenRecording_ = false;
  runtime::TaskHandle<void> pollTask_;
  std::shared_ptr<platform::NotificationToken> activationObserver_;
  platform::NotificationCenter* activationCenter_ = nullptr;
  runtime::Subject<Change> changes_;
};

}  // namespace lumora::app
