// The tracker's handling of window notifications: each becomes a debounced store update or a
// new-window discovery, published as window events.

#include <algorithm>
#include <utility>

#include "engine/accessibility/ax_element.h"
#include "engine/discovery/window_placement.h"
#include "engine/logging/duration_text.h"
#include "engine/logging/logger.h"
#include "engine/tracker/tracker_text.h"
#include "engine/tracker/window_tracker.h"
#include "platform/accessibility.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace vitrail {

namespace runtime = lumora::runtime;
namespace platform = lumora::platform;
namespace ax = lumora::platform::ax;
using Kind = AccessibilityEvent::Kind;

namespace {

platform::RunningApplicationPtr runningApplication(Pid pid) {
  return platform::current().workspace().runningApplication(pid);
}

// The element's window-server number; none when the lookup fails. A number the lookup answers is
// taken as it is, zero included.
std::optional<WindowID> windowNumber(const AXElement& element) {
  return absentOnFailure([&] { return element.windowID(); });
}

runtime::WallTime wallNow() { return runtime::current().clock().wallNow(); }

// Kinds that a just-woken system sends in floods for windows that did not change.
bool isHeldBackDuringWakeCooldown(Kind kind) {
  return kind == Kind::windowCreated || kind == Kind::windowResized || kind == Kind::windowMoved ||
         kind == Kind::applicationRevealed;
}

}  // namespace

// Captures only a weak pointer, so a queued operation never keeps the tracker alive; if the
// tracker is gone when the debounce fires, the work is skipped.
template <class Work>
KeyedDebounce::Operation WindowTracker::whileAlive(Work work) {
  // An operation runs once, so its work may give away what it holds.
  return [weakSelf = weak_from_this(), work = std::move(work)]() mutable {
    if (auto self = weakSelf.lock()) work(*self);
  };
}

bool WindowTracker::isInWakeCooldown() const {
  const auto until = wakeCooldownUntil();
  // The deadline is compared against the continuous clock, and the cooldown counts only while a
  // deadline is set and not yet reached.
  return until && runtime::current().clock().continuousNow() < *until;
}

void WindowTracker::handleAccessibilityEvent(Pid pid, const AccessibilityEvent& event) {
  const platform::RunningApplicationPtr application = runningApplication(pid);
  // A pid with no running application drops the event before anything is logged or queued; the
  // tests show an ended process's events producing neither events nor log lines.
  if (!application) return;
  if (isHeldBackDuringWakeCooldown(event.kind) && isInWakeCooldown()) {
    Logger::debug("Suppressing AX event during wake cooldown", pidDetails(pid) + ", event=" + describe(event));
    return;
  }

  // Creation leads to discovery and destruction to the burst-tapered destroy handler. Focus is
  // applied at once, and every other kind becomes a debounced update keyed by process and kind.
  switch (event.kind) {
    case Kind::windowCreated:
      handleWindowCreated(application);
      break;
    case Kind::windowDestroyed:
      handleWindowDestroyed(pid);
      break;
    case Kind::windowMinimized:
    case Kind::windowRestored: {
      const bool minimized = event.kind == Kind::windowMinimized;
      // The key names the process and the kind, not the window: in the tests, two windows
      // minimized 0.2 s apart are both updated only after the second event's wait.
      debounceWindowUpdate(minimized ? "window-minimized-" : "window-restored-", pid, windowNumber(event.element),
                           event.element, [minimized] {
                             return [minimized](const CapturedWindow& window) {
                               CapturedWindow changed = window;
                               changed.setMinimized(minimized);
                               return changed;
                             };
                           });
      break;
    }
    case Kind::windowFocused:
    case Kind::mainWindowChanged:
      // Not debounced, and skipped when the element's window number cannot be read.
      if (const auto id = windowNumber(event.element)) focusWindow(pid, *id);
      break;
    case Kind::windowResized:
    case Kind::windowMoved:
      handleGeometryChange(pid, event.element);
      break;
    case Kind::titleChanged:
      handleTitleChange(pid, event.element);
      break;
    case Kind::applicationHidden:
    case Kind::applicationRevealed:
      debounceOwnerHidden(pid, event.kind == Kind::applicationHidden);
      break;
  }
}

void WindowTracker::handleWindowCreated(platform::RunningApplicationPtr application) {
  const Pid pid = application->processIdentifier();
  // A window the user closed through the engine may come back under its old number.
  repository_->clearSuppressions(pid);
  std::weak_ptr<WindowTracker> weakSelf = weak_from_this();
  // Discovery waits for the debounce, with the running application captured so the coroutine can
  // ask it again when the timer fires.
  debounce(processKey("refresh-", pid), kDebounceInterval,
           [weakSelf, application] { return discoverNewOperation(weakSelf, application); });
}

runtime::Task<void> WindowTracker::discoverNewOperation(std::weak_ptr<WindowTracker> weakSelf,
                                                        platform::RunningApplicationPtr application) {
  // The lock happens once, and the strong pointer is then held across the co_await, so an
  // in-flight discovery keeps the tracker alive until it ends.
  auto self = weakSelf.lock();
  if (!self) co_return;
  const std::vector<CapturedWindow> windows = co_await self->discovery().discoverNew(application);
  // Windows of a process that ended meanwhile would outlive its purge; those of an application
  // that is no longer regular would never be scanned again.
  if (windows.empty() || application->isTerminated() ||
      application->activationPolicy() != platform::ActivationPolicy::regular) {
    co_return;
  }
  const Pid pid = application->processIdentifier();
  self->storeDiscovered(pid, windows);
  Logger::debug("New windows discovered", pidDetails(pid) + ", count=" + std::to_string(windows.size()));
}

// Updating one window.

template <class PrepareChange>
void WindowTracker::debounceWindowUpdate(std::string_view keyPrefix, Pid pid, std::optional<WindowID> windowID,
                                         AXElement element, PrepareChange prepare) {
  debounce(processKey(keyPrefix, pid), kDebounceInterval,
           whileAlive([pid, windowID, element = std::move(element),
                       prepare = std::move(prepare)](WindowTracker& self) mutable {
             self.updateWindow(pid, windowID, element, prepare());
           }));
}

template <class Change>
void WindowTracker::updateWindow(Pid pid, std::optional<WindowID> windowID, const AXElement& element, Change change) {
  // Prefers the window-server number and falls back to comparing accessibility elements when no
  // number was read or no stored window has it.
  const auto find = [&](const CapturedWindowSet& windows) {
    auto match = windows.end();
    if (windowID) {
      match = std::find_if(windows.begin(), windows.end(), [&](const CapturedWindow& w) { return w.id() == *windowID; });
    }
    if (match == windows.end()) {
      match = std::find_if(windows.begin(), windows.end(),
                           [&](const CapturedWindow& w) { return w.axElement() == element.element(); });
    }
    return match;
  };
  std::optional<WindowRepository::WindowUpdate> updated = repository_->updateWindow(pid, find, std::move(change));
  // Publishes only when a window matched and the repository reports it as actually modified.
  if (updated && updated->modified) publish(WindowEvent::windowChanged(std::move(updated->window)));
}

void WindowTracker::handleGeometryChange(Pid pid, const AXElement& element) {
  const auto windowID = windowNumber(element);
  // The frame is read when the event is handled, not when the update runs. Position and size are
  // both required, while fullscreen may be absent.
  const auto position = absentOnFailure([&] { return element.position(); });
  const auto size = absentOnFailure([&] { return element.size(); });
  const auto fullscreen = absentOnFailure([&] { return element.attribute<bool>(ax::kFullScreen); });
  if (!position || !size) return;
  const platform::Rect bounds{*position, *size};
  debounceWindowUpdate("geometry-", pid, windowID, element, [bounds, fullscreen] {
    // The display is looked up when the operation runs, so a display added during the wait is
    // used; when none lies under the frame, the window keeps its old display.
    const std::optional<DisplayID> display = owningDisplayID(bounds);
    return [bounds, fullscreen, display](const CapturedWindow& window) {
      // A failed fullscreen read keeps the window's current fullscreen state, and the wall time
      // passed is that of the moment the change is applied.
      return window.withFrame(bounds, fullscreen.value_or(window.isFullscreen()),
                              display ? display : window.owningDisplayID(), wallNow());
    };
  });
}

void WindowTracker::handleTitleChange(Pid pid, const AXElement& element) {
  const auto windowID = windowNumber(element);
  const auto role = absentOnFailure([&] { return element.role(); });
  // Only a role that was read and is not a window's stops the update; a failed role lookup still
  // goes on. An application element's title change is ignored this way.
  if (role && *role != ax::kRoleWindow) return;
  auto title = absentOnFailure([&] { return element.title(); });
  if (!title) return;
  // The title is moved into the factory and then into the change, which is why both lambdas are
  // mutable.
  debounceWindowUpdate("title-", pid, windowID, element, [title = std::move(*title)]() mutable {
    return [title = std::move(title)](const CapturedWindow& window) mutable {
      return window.withTitle(std::move(title));
    };
  });
}

void WindowTracker::debounceOwnerHidden(Pid pid, bool hidden) {
  // Hiding and revealing use separate keys, so each is debounced on its own.
  debounce(processKey(hidden ? "app-hidden-" : "app-revealed-", pid), kDebounceInterval,
           whileAlive([pid, hidden](WindowTracker& self) { self.setOwnerHidden(pid, hidden); }));
}

void WindowTracker::setOwnerHidden(Pid pid, bool hidden) {
  // Rewrites the whole set with every window's owner-hidden flag changed, and the report yields
  // one change per affected window (three for three windows in the tests).
  const ChangeReport report = repository_->modify(pid, [hidden](CapturedWindowSet& windows) {
    const std::vector<CapturedWindow> changed = WindowRepository::withOwnerHidden(windows, hidden);
    windows = CapturedWindowSet(changed.begin(), changed.end());
  });
  publishChanges(report);
}

void WindowTracker::focusWindow(Pid pid, WindowID windowID) {
  const runtime::WallTime now = wallNow();
  std::optional<WindowRepository::WindowUpdate> focused = repository_->updateWindow(
      pid,
      [windowID](const CapturedWindowSet& windows) {
        return std::find_if(windows.begin(), windows.end(),
                            [&](const CapturedWindow& w) { return w.id() == windowID; });
      },
      [now](const CapturedWindow& window) { return window.withLastInteractionTime(now); });
  // Unlike updateWindow, this publishes whenever a window was found, without checking a modified
  // flag, and it runs at once with no debounce.
  if (focused) publish(WindowEvent::windowChanged(std::move(focused->window)));
}

// Window destruction.

void WindowTracker::handleWindowDestroyed(Pid pid) {
  // The wait grows as destroys crowd together. In the tests, three destroys 30 ms apart get 50,
  // 100 and 200 ms, and the third one crosses the logging threshold.
  const DestroyBurstTracker::Step step = destroyBursts_.record(pid, runtime::current().clock().continuousNow());
  if (step.eventCount > 2) {
    Logger::debug("Destroy burst tapering", pidDetails(pid) + ", interval=" + secondsText(step.interval) +
                                                ", events=" + std::to_string(step.eventCount));
  }
  // The debounce uses the burst's interval instead of kDebounceInterval, so a lone destroy is
  // handled after 50 ms.
  debounce(processKey("window-destroyed-", pid), step.interval,
           whileAlive([pid](WindowTracker& self) { self.handleDestroy(pid); }));
}

void WindowTracker::handleDestroy(Pid pid) {
  const platform::RunningApplicationPtr application = runningApplication(pid);
  // The application is looked up again at run time; if it has gone meanwhile, nothing happens.
  if (!application) return;
  const bool terminated = application->isTerminated();
  const bool hidden = application->isHidden();
  const auto policy = application->activationPolicy();
  Logger::debug("Destroy handler fired", pidDetails(pid) + ", policy=" + std::to_string(static_cast<int>(policy)) +
                                             ", terminated=" + (terminated ? "true" : "false") +
                                             ", hidden=" + (hidden ? "true" : "false"));
  // Hiding an application destroys its windows' elements for a while; the windows stay.
  if (hidden) {
    Logger::debug("Skipping destroy — app is hidden", pidDetails(pid));
    return;
  }
  const std::vector<CapturedWindow> windows = repository_->readCache(pid);
  // An empty store does not count as all minimized, so it goes on to the purge or the validity
  // pass.
  if (!windows.empty() && std::all_of(windows.begin(), windows.end(), [](const auto& w) { return w.isMinimized(); })) {
    Logger::debug("Skipping destroy — all windows minimized",
                  pidDetails(pid) + ", count=" + std::to_string(windows.size()));
    return;
  }
  // Any application that has ended or is no longer regular loses all its records.
  if (terminated || policy != platform::ActivationPolicy::regular) {
    Logger::debug("App terminated or no longer .regular during destroy, purging all", pidDetails(pid));
    purge(pid);
    return;
  }
  dropInvalidWindows(pid, windows);
}

void WindowTracker::dropInvalidWindows(Pid pid, const std::vector<CapturedWindow>& windows) {
  // Asking the process takes time, so the validity tests run before the store's lock is taken;
  // a record whose element was replaced meanwhile is kept.
  std::vector<CapturedWindow> invalid;
  for (const CapturedWindow& window : windows) {
    if (!enumerator_.isValidElement(AXElement(window.axElement()), window.isMinimized(), window.isOwnerHidden())) {
      invalid.push_back(window);
    }
  }
  std::size_t dropped = 0;
  const ChangeReport report = repository_->modify(pid, [&](CapturedWindowSet& stored) {
    // Erase by value removes only records still equal to the ones tested, and the counts add up:
    // one closed window out of three gives removed=1.
    for (const CapturedWindow& window : invalid) dropped += stored.erase(window);
  });
  if (dropped > 0) {
    Logger::debug("Filtered invalid windows", pidDetails(pid) + ", removed=" + std::to_string(dropped));
  }
  publishChanges(report);
}

// The Notification Center's banners.

void WindowTracker::watchNotificationCenter() {
  std::shared_ptr<AccessibilityWatcher> watcher;
  for (const auto& application : platform::current().workspace().runningApplications()) {
    // Takes the first running application whose bundle identifier matches; creating the watcher
    // may still yield nothing, which is logged below.
    if (application->bundleIdentifier() == kNotificationCenterBundleID) {
      watcher = AccessibilityWatcher::create(application->processIdentifier());
      break;
    }
  }
  if (!watcher) {
    Logger::debug("NotificationCenter UI not found or not watchable");
    return;
  }
  Logger::debug("Watching NotificationCenter UI", pidDetails(watcher->targetPID()));
  std::weak_ptr<WindowTracker> weakSelf = weak_from_this();
  runtime::Subscription banners = watcher->events().subscribe([weakSelf](const AccessibilityEvent& event) {
    // Only banner windows appearing or going away matter; every other notification kind is
    // ignored.
    if (event.kind != Kind::windowCreated && event.kind != Kind::windowDestroyed) return;
    if (auto self = weakSelf.lock()) {
      // One key for all banners, so banners arriving within the interval produce a single event,
      // as with the two banners in the tests.
      self->debounce("notification-banner", kDebounceInterval, self->whileAlive([](WindowTracker& tracker) {
        tracker.publish(WindowEvent::notificationBannerChanged());
      }));
    }
  });
  // The watcher and its subscription are stored together under the lifecycle mutex; the callback
  // holds only a weak pointer, so the tracker's own watcher cannot keep it alive.
  std::lock_guard lock(lifecycleMutex_);
  notificationCenterWatcher_ = std::move(watcher);
  subscriptions_.push_back(std::move(banners));
}

}  // namespace vitrail
