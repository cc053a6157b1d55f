/*
 * Keeps the accessibility and screen-recording flags current by asking the platform. The flags are
 * refreshed synchronously in startMonitoring, by a coroutine poll on the main executor, and by a
 * task spawned on each application activation. Every write goes through assign, which stores the
 * value and announces it only when it changes. The coroutines are static and take a weak_ptr that
 * they lock only in short scopes between suspensions, so the manager can be destroyed while one of
 * them is suspended. Once a screen-recording request has been made, refreshes ask the
 * shareable-content probe instead of the preflight check.
 */
#include "app/shell/permissions/permissions_manager.h"

#include <optional>
#include <utility>

#include "app/shell/permissions/shareable_content_probe.h"
#include "engine/permissions/system_permissions.h"
#include "platform/platform.h"
#include "runtime/runtime.h"
#include "runtime/sleep.h"

namespace lumora::app {
namespace {

// The wait before each poll while a permission is missing.
constexpr runtime::Duration kPollPeriod = runtime::seconds(1);
// Added to the period once nothing is missing any more.
constexpr runtime::Duration kGrantedPollExtra = runtime::seconds(3);

// A synchronous check, used only until a request has been made.
bool preflightScreenRecording() { return platform::current().windowServer().preflightScreenCaptureAccess(); }

}  // namespace

// Passkey is private, so only create() can construct a manager. That keeps every manager inside a
// shared_ptr, which weak_from_this needs.
std::shared_ptr<PermissionsManager> PermissionsManager::create() {
  return std::make_shared<PermissionsManager>(Passkey{});
}

PermissionsManager::PermissionsManager(Passkey) {}

// Stopping here removes the activation observer from its center when the manager is destroyed.
PermissionsManager::~PermissionsManager() { stopMonitoring(); }

// Both flags are set synchronously before anything is spawned. The guards keep a repeated call
// from adding a second observer or a second poll.
void PermissionsManager::startMonitoring() {
  refreshAccessibility();
  assign(Flag::screenRecordingGranted, preflightScreenRecording());
  runtime::MainExecutor& main = runtime::current().main();
  if (!activationObserver_) {
    activationCenter_ = &platform::current().defaultCenter();
    // The center is kept so that stopMonitoring removes the observer from the same center.
    activationObserver_ = activationCenter_->addObserver(
        platform::notification::kApplicationDidBecomeActive, &main,
        [weak = weak_from_this()](const platform::Notification&) {
          // The handler holds only a weak pointer, and each activation spawns its own refresh
          // task.
          runtime::spawn(runtime::current().main(), refreshAfterActivation(weak));
        });
  }
  if (!pollTask_) pollTask_ = runtime::spawn(main, poll(weak_from_this()));
}

void PermissionsManager::stopMonitoring() {
  // Exchanging the handle out leaves pollTask_ empty, so a later startMonitoring starts a fresh
  // poll.
  std::exchange(pollTask_, {}).cancel();
  if (activationObserver_) activationCenter_->removeObserver(std::exchange(activationObserver_, nullptr));
  activationCenter_ = nullptr;
}

void PermissionsManager::refreshAccessibility() {
  assign(Flag::accessibilityGranted, platform::current().accessibility().isProcessTrusted());
}

runtime::Task<bool> PermissionsManager::refreshScreenRecording() {
  return refreshScreenRecordingWeakly(weak_from_this());
}

// The flag is set before the spawn, so the spawned refresh goes straight to the probe.
void PermissionsManager::requestScreenRecording() {
  assign(Flag::didRequestScreenRecording, true);
  runtime::spawn(runtime::current().main(), refreshScreenRecordingWeakly(weak_from_this()));
}

// Opening the pane also counts as a request. Because assign ignores equal values, the flag is
// announced only the first time.
void PermissionsManager::openScreenRecordingPane() {
  assign(Flag::didRequestScreenRecording, true);
  platform::current().workspace().openURL(
      vitrail::SystemPermissions::settingsPageURL(vitrail::SystemPermissions::PermissionType::screenRecording));
}

// Holds the manager only between suspensions, so a query the service never answers cannot keep
// it alive.
runtime::Task<bool> PermissionsManager::refreshScreenRecordingWeakly(std::weak_ptr<PermissionsManager> weak) {
  {
    // The strong pointer lives only in this scope, so it is released before the co_await.
    const std::shared_ptr<PermissionsManager> self = weak.lock();
    if (!self) co_return false;
    if (!self->didRequestScreenRecording_) {
      self->assign(Flag::screenRecordingGranted, preflightScreenRecording());
      co_return self->screenRecordingGranted_;
    }
  }
  // When the probe answers, its answer replaces the flag; an empty optional leaves the flag as it
  // was.
  const std::optional<bool> shareable = co_await probeShareableContent();
  const std::shared_ptr<PermissionsManager> self = weak.lock();
  if (!self) co_return false;
  if (shareable) self->assign(Flag::screenRecordingGranted, *shareable);
  co_return self->screenRecordingGranted_;
}

// Accessibility is refreshed first, then screen recording, so their changes are announced in that
// order.
runtime::Task<void> PermissionsManager::refreshAfterActivation(std::weak_ptr<PermissionsManager> weak) {
  {
    const std::shared_ptr<PermissionsManager> self = weak.lock();
    if (!self) co_return;
    self->refreshAccessibility();
  }
  co_await refreshScreenRecordingWeakly(weak);
}

// Each pass sleeps before it checks, so the first poll comes one period after start. A failed
// sleep or an expired manager ends the loop. Once both permissions are granted, the extra sleep
// makes the cycle 1 + 3 = 4 seconds.
runtime::Task<void> PermissionsManager::poll(std::weak_ptr<PermissionsManager> weak) {
  for (;;) {
    const bool slept = co_await runtime::sleepFor(kPollPeriod);
    if (!slept || weak.expired()) co_return;
    co_await refreshScreenRecordingWeakly(weak);
    bool allGranted = false;
    {
      const std::shared_ptr<PermissionsManager> self = weak.lock();
      if (!self) co_return;
      self->refreshAccessibility();
      allGranted = self->accessibilityGranted_ && self->screenRecordingGranted_;
    }
    if (!allGranted) continue;
    const bool sleptMore = co_await runtime::sleepFor(kGrantedPollExtra);
    if (!sleptMore) co_return;
  }
}

// Equal values are dropped, so repeated refreshes announce nothing.
void PermissionsManager::assign(Flag flag, bool value) {
  bool& stored = field(flag);
  if (stored == value) return;
  stored = value;
  changes_.send(Change{flag, value});
}

// didRequestScreenRecording breaks out of the switch to the final return, which also serves any
// value outside the enumerators.
bool& PermissionsManager::field(Flag flag) {
  switch (flag) {
    case Flag::accessibilityGranted:
      return accessibilityGranted_;
    case Flag::screenRecordingGranted:
      return screenRecordingGranted_;
    case Flag::didRequestScreenRecording:
      break;
  }
  return didRequestScreenRecording_;
}

}  // namespace lumora::app
