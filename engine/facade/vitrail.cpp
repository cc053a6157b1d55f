/*
 * Implements the facade. create() builds the tracker and badge store; connect() then wires the
 * badge poller, the tracker's process and window subjects, and the wake notification to handlers
 * that hold the facade weakly. Process and window events update the frontmost, tracked and
 * launching lists, announcing a list on changes_ only when it differs by process, and bump the
 * AppWindowState of the affected process if one has been requested. Queries capture a copy of the
 * repository pointer in a task that reads only when awaited. quitApplication terminates the owner
 * and spawns watchQuit, which polls until the application ends or the deadline passes and then
 * clears it away.
 */
#include "engine/facade/vitrail.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/logging/logger.h"
#include "engine/permissions/headless_mode.h"
#include "engine/permissions/system_permissions.h"
#include "platform/notification_center.h"
#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "runtime/sleep.h"
#include "runtime/spawn.h"

namespace vitrail {
namespace {

namespace platform = lumora::platform;
namespace runtime = lumora::runtime;
using platform::RunningApplicationPtr;

// A handler that calls `method` on the facade while it lives and does nothing (answering an
// empty value) once it is gone.
template <class Method>
auto weakly(std::weak_ptr<Vitrail> weakSelf, Method method) {
  // The handler captures only a weak pointer, so a subscription or poller callback never keeps the
  // facade alive.
  return [weakSelf = std::move(weakSelf), method](const auto&... args) {
    using Result = std::invoke_result_t<Method, Vitrail&, decltype(args)...>;
    if (auto self = weakSelf.lock()) return std::invoke(method, *self, args...);
    // When the facade is gone, the handler answers a value-initialized result, such as an empty
    // pid list; for void handlers this is a plain return.
    return Result();
  };
}

// Reads a store when the task is awaited, not when it is made.
template <class Read>
runtime::Task<std::invoke_result_t<Read&>> readWhenAwaited(Read read) {
  // The read happens only when the coroutine is first resumed by an await, so the result reflects
  // the store at that moment.
  co_return read();
}

Pid pidOf(const RunningApplicationPtr& application, const char* operation) {
  // A null application throws, and the message names the calling operation, e.g. "refresh needs an
  // application, got none".
  if (!application) throw std::invalid_argument(std::string(operation) + " needs an application, got none");
  return application->processIdentifier();
}

// Two objects of the same process stand for the same application.
bool sameProcess(const RunningApplicationPtr& a, const RunningApplicationPtr& b) {
  // Two nulls compare equal, while a null and a non-null compare different, so a change from or to
  // no frontmost application is still reported.
  if (!a || !b) return !a && !b;
  return a->processIdentifier() == b->processIdentifier();
}

bool sameProcesses(const std::vector<RunningApplicationPtr>& a, const std::vector<RunningApplicationPtr>& b) {
  // The lists are equal only when they have the same length and each position holds the same
  // process.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameProcess);
}

// Removes every entry of the process; true when there was one.
bool eraseProcess(std::vector<RunningApplicationPtr>& applications, Pid pid) {
  const auto ofProcess = [pid](const auto& application) { return application->processIdentifier() == pid; };
  // Every entry of the process is removed, even duplicates, and the result is true when at least
  // one was removed.
  return std::erase_if(applications, ofProcess) > 0;
}

}  // namespace

Vitrail& Vitrail::shared() {
  // Never destroyed: nothing of it may run at exit, after the platform and the runtime are gone.
  static const auto* const instance = new std::shared_ptr<Vitrail>(create());
  return **instance;
}

std::shared_ptr<Vitrail> Vitrail::create() {
  // The constructor is private, so the object is built with new inside a shared_ptr before
  // anything calls weak_from_this.
  std::shared_ptr<Vitrail> vitrail(new Vitrail());
  // connect() needs weak_from_this, which works only once a shared_ptr owns the object, so it
  // cannot run in the constructor.
  vitrail->connect();
  return vitrail;
}

Vitrail::Vitrail()
    : main_(&runtime::current().main()),
      tracker_(WindowTracker::create()),
      badgeStore_(std::make_shared<DockBadgeStore>()) {
  // The initial frontmost application is stored directly, without a send on changes_, since no one
  // can have subscribed yet.
  frontmostApplication_ = tracker_->frontmostApplication();
}

Vitrail::~Vitrail() = default;

void Vitrail::connect() {
  const std::weak_ptr<Vitrail> weakSelf = weak_from_this();
  // The poller asks the facade which processes are tracked and which have state objects, and
  // reports badge changes back through bumpBadge.
  badgePoller_ = BadgePoller::create(badgeStore_, BadgePoller::Client{
                                                      weakly(weakSelf, &Vitrail::trackedPIDs),
                                                      weakly(weakSelf, &Vitrail::statePIDs),
                                                      weakly(weakSelf, &Vitrail::bumpBadge),
                                                  });
  // The process watcher sends on the main thread already; window events come from any context.
  cancellables_.push_back(tracker_->processEvents().subscribe(weakly(weakSelf, &Vitrail::handleProcessEvent)));
  // Passing the main executor moves window event delivery onto the main thread, where the
  // observable lists and states change.
  cancellables_.push_back(tracker_->events().subscribe(weakly(weakSelf, &Vitrail::handleWindowEvent), &main()));

  platform::NotificationCenter& center = platform::current().workspace().notificationCenter();
  std::shared_ptr<platform::NotificationToken> wakeToken =
      center.addObserver(platform::notification::kDidWake, &main(), [weakSelf](const platform::Notification&) {
        if (auto self = weakSelf.lock()) self->badgePoller_->handleWake();
      });
  // The wake observer's removal is kept among the subscriptions, so it is dropped together with
  // them.
  cancellables_.emplace_back([&center, wakeToken] { center.removeObserver(wakeToken); });
}

// --- Settings ---

bool Vitrail::logging() const { return Logger::enabled(); }

void Vitrail::setLogging(bool enabled) { Logger::setEnabled(enabled); }

void Vitrail::setLogHandler(LogHandler handler) {
  if (!handler) {
    // An empty handler clears the logger's handler instead of wrapping an empty function.
    Logger::setLogHandler({});
    return;
  }
  Logger::setLogHandler([handler = std::move(handler)](Logger::Level level, std::string_view message,
                                                       std::optional<std::string_view> details) {
    // Converts the logger's level to its text label before passing the entry to the client's
    // handler.
    handler(Logger::label(level), message, details);
  });
}

void Vitrail::setHeadless(bool headless) {
  // Headless mode is set both globally and on the tracker.
  setHeadlessMode(headless);
  tracker_->setHeadless(headless);
}

double Vitrail::previewCacheDuration() const { return repository()->previewCacheDuration(); }

void Vitrail::setPreviewCacheDuration(double seconds) { repository()->setPreviewCacheDuration(seconds); }

std::unordered_set<Pid> Vitrail::ignoredPIDs() const { return repository()->ignoredPIDs(); }

void Vitrail::setIgnoredPIDs(std::unordered_set<Pid> pids) { repository()->setIgnoredPIDs(std::move(pids)); }

PermissionState Vitrail::permissionStatus() const { return SystemPermissions::shared().currentState(); }

// --- Tracking ---

void Vitrail::beginTracking() { tracker_->startTracking(); }

void Vitrail::endTracking() {
  stopBadgePolling();
  tracker_->stopTracking();
}

// --- Queries ---

runtime::Task<std::vector<CapturedWindow>> Vitrail::allWindows() const {
  // The lambda holds its own copy of the repository pointer, so the store stays alive for as long
  // as the task is pending.
  return readWhenAwaited([repository = repository()] { return repository->readAllCache(); });
}

runtime::Task<std::vector<CapturedWindow>> Vitrail::windows(std::string bundleID) const {
  return readWhenAwaited([repository = repository(), bundleID = std::move(bundleID)] {
    return mostRecentFirst(repository->readCacheForBundleID(bundleID));
  });
}

runtime::Task<std::vector<CapturedWindow>> Vitrail::windows(const RunningApplicationPtr& application) const {
  return windows(pidOf(application, "windows"));
}

runtime::Task<std::vector<CapturedWindow>> Vitrail::windows(Pid pid) const {
  return readWhenAwaited([repository = repository(), pid] { return mostRecentFirst(repository->readCache(pid)); });
}

runtime::Task<std::optional<CapturedWindow>> Vitrail::window(WindowID windowID) const {
  return readWhenAwaited([repository = repository(), windowID] { return repository->readCacheForWindowID(windowID); });
}

// --- Actions ---

runtime::Task<void> Vitrail::closeWindow(CapturedWindow window) { return tracker_->closeWindow(std::move(window)); }

void Vitrail::quitApplication(const CapturedWindow& window, bool force, double timeoutSeconds) {
  // NaN, infinity and negative timeouts throw before anything is terminated; zero is accepted.
  if (!std::isfinite(timeoutSeconds) || timeoutSeconds < 0) {
    throw std::invalid_argument("quitApplication needs a timeout of zero or more seconds, got " +
                                std::to_string(timeoutSeconds));
  }
  RunningApplicationPtr application = window.ownerApplication();
  // A window whose owner application is unknown is silently ignored: nothing is terminated and
  // nothing is watched.
  if (!application) return;
  if (force) {
    application->forceTerminate();
  } else {
    application->terminate();
  }
  // The deadline uses the continuous clock, the same clock watchQuit reads on each poll.
  const runtime::Duration deadline = runtime::current().clock().continuousNow() + runtime::seconds(timeoutSeconds);
  runtime::spawn(main(), watchQuit(weak_from_this(), std::move(application), deadline));
}

runtime::Task<void> Vitrail::watchQuit(std::weak_ptr<Vitrail> weakSelf, RunningApplicationPtr application,
                                       runtime::Duration deadline) {
  const Pid pid = application->processIdentifier();
  for (;;) {
    // The deadline is checked before each sleep; with a timeout of zero, the first check already
    // meets it, so the task logs and ends without polling.
    if (runtime::current().clock().continuousNow() >= deadline) {
      Logger::debug("App ignored quit request", "pid=" + std::to_string(pid));
      co_return;
    }
    const bool slept = co_await runtime::sleepFor(kQuitPollInterval);
    // A sleep that did not complete ends the watch without cleanup.
    if (!slept) co_return;
    const std::shared_ptr<Vitrail> self = weakSelf.lock();
    // The facade is locked only for the moment of the check, so a facade destroyed during a sleep
    // ends the watch.
    if (!self) co_return;
    if (application->isTerminated()) {
      // Cleanup runs once, on the first poll that finds the application ended.
      self->cleanUpAfterQuit(pid);
      co_return;
    }
  }
}

runtime::Task<void> Vitrail::refresh(const RunningApplicationPtr& application) {
  return tracker_->refreshPreviews(pidOf(application, "refresh"));
}

runtime::Task<void> Vitrail::refreshAll() { return tracker_->performFullScan(); }

void Vitrail::startBadgePolling() { badgePoller_->startPolling(); }

void Vitrail::stopBadgePolling() { badgePoller_->stopPolling(); }

// --- Per-application state ---

std::shared_ptr<AppWindowState> Vitrail::windowState(Pid pid) {
  // operator[] inserts an empty pointer for a new pid, which is filled on the next line; later
  // calls find it and return the same object.
  std::shared_ptr<AppWindowState>& state = appStates_[pid];
  if (!state) state = std::make_shared<AppWindowState>(pid, repository(), badgeStore_);
  return state;
}

std::shared_ptr<AppWindowState> Vitrail::windowState(const RunningApplicationPtr& application) {
  return windowState(pidOf(application, "windowState"));
}

// --- Event handling ---

void Vitrail::handleProcessEvent(const ProcessEvent& event) {
  switch (event.kind) {
    case ProcessEvent::Kind::applicationWillLaunch:
      // The application is kept until its first window appears, it terminates, or the launch
      // timeout fires.
      launchingApplications_.push_back(event.application);
      changes_.send(Change::launchingApplications);
      startLaunchTimeout(event.application);
      return;
    case ProcessEvent::Kind::applicationLaunched:
      // The pid is registered with the store first, so the refreshed tracked list can include the
      // new process.
      repository()->registerPID(event.pid);
      refreshTrackedApplications();
      badgeStore_->invalidateCache();
      return;
    case ProcessEvent::Kind::applicationTerminated:
      forgetProcess(event.pid);
      return;
    case ProcessEvent::Kind::applicationActivated:
      setFrontmostApplication(tracker_->frontmostApplication());
      // The new frontmost process's badge is refreshed; if there is no frontmost application,
      // nothing is refreshed.
      if (frontmostApplication_) badgePoller_->refreshBadge(frontmostApplication_->processIdentifier());
      return;
    case ProcessEvent::Kind::applicationDeactivated:
      badgePoller_->refreshBadge(event.pid);
      // Bumps the deactivated process's state so views re-read windows whose state may have
      // changed with the deactivation.
      bump(event.pid);
      return;
    case ProcessEvent::Kind::spaceChanged:
      return;
  }
}

void Vitrail::handleWindowEvent(const WindowEvent& event) {
  switch (event.kind()) {
    case WindowEvent::Kind::windowAppeared: {
      const Pid owner = event.as<WindowEvent::WindowAppeared>()->window.ownerPID();
      // A first window ends the launch: the timeout is cancelled and the application leaves the
      // launching list.
      forgetLaunch(owner);
      refreshTrackedApplications();
      badgePoller_->refreshBadge(owner);
      bump(owner);
      return;
    }
    case WindowEvent::Kind::windowDisappeared:
      refreshTrackedApplications();
      // The window may already be gone from the store, in which case every state is bumped.
      bumpByWindowID(event.as<WindowEvent::WindowDisappeared>()->windowID);
      return;
    case WindowEvent::Kind::windowChanged: {
      const Pid owner = event.as<WindowEvent::WindowChanged>()->window.ownerPID();
      badgePoller_->refreshBadge(owner);
      bump(owner);
      return;
    }
    case WindowEvent::Kind::previewCaptured:
      bumpByWindowID(event.as<WindowEvent::PreviewCaptured>()->windowID);
      return;
    case WindowEvent::Kind::notificationBannerChanged:
      // A banner change is not tied to one process, so every badge is refreshed.
      badgePoller_->refreshAllBadges();
      return;
  }
}

// --- Observable state ---

void Vitrail::setFrontmostApplication(RunningApplicationPtr application) {
  // Compared by process, so a new object for the same pid does not replace the stored one or send
  // a change.
  if (sameProcess(application, frontmostApplication_)) return;
  frontmostApplication_ = std::move(application);
  changes_.send(Change::frontmostApplication);
}

void Vitrail::setTrackedApplications(std::vector<RunningApplicationPtr> applications) {
  if (sameProcesses(applications, trackedApplications_)) return;
  trackedApplications_ = std::move(applications);
  changes_.send(Change::trackedApplications);
}

void Vitrail::refreshTrackedApplications() { setTrackedApplications(repository()->trackedApplications()); }

void Vitrail::removeLaunching(Pid pid) {
  if (eraseProcess(launchingApplications_, pid)) changes_.send(Change::launchingApplications);
}

void Vitrail::removeTracked(Pid pid) {
  if (eraseProcess(trackedApplications_, pid)) changes_.send(Change::trackedApplications);
}

// --- Launches and terminations ---

void Vitrail::startLaunchTimeout(const RunningApplicationPtr& application) {
  const Pid pid = application->processIdentifier();
  cancelLaunchTimeout(pid);
  const std::weak_ptr<Vitrail> weakSelf = weak_from_this();
  // The handle is stored so that cancelLaunchTimeout can stop the work; a repeated launch event
  // for the same pid restarts the full kLaunchTimeout.
  launchTimeoutWork_[pid] = main().postAfter(kLaunchTimeout, [weakSelf, pid] {
    if (auto self = weakSelf.lock()) {
      // The fired work removes its own handle first, so a later cancel for this pid finds nothing
      // to cancel.
      self->launchTimeoutWork_.erase(pid);
      self->removeLaunching(pid);
    }
  });
}

void Vitrail::cancelLaunchTimeout(Pid pid) {
  const auto pending = launchTimeoutWork_.find(pid);
  if (pending == launchTimeoutWork_.end()) return;
  // Cancels the pending work before erasing its handle, so a launch that ended early is never
  // removed a second time.
  pending->second->cancel();
  launchTimeoutWork_.erase(pending);
}

void Vitrail::forgetLaunch(Pid pid) {
  cancelLaunchTimeout(pid);
  removeLaunching(pid);
}

void Vitrail::forgetProcess(Pid pid) {
  forgetLaunch(pid);
  removeTracked(pid);
  badgeStore_->removeBadge(pid);
  // The badge is removed and the cache invalidated before the bump, so a view reading on the bump
  // no longer sees the ended process's badge.
  badgeStore_->invalidateCache();
  bump(pid);
}

void Vitrail::cleanUpAfterQuit(Pid pid) {
  // forgetProcess bumps the process's state while it is still in appStates_; the erase after it
  // makes the next windowState call build a new one.
  forgetProcess(pid);
  appStates_.erase(pid);
  const std::vector<CapturedWindow> taken = repository()->readCache(pid);
  // The windows are read before removeAll so their ids are still known. After removal, each id is
  // missing from the store, so bumpByWindowID bumps every state once per window.
  repository()->removeAll(pid);
  for (const CapturedWindow& window : taken) bumpByWindowID(window.id());
}

// --- Bumps ---

std::shared_ptr<AppWindowState> Vitrail::existingState(Pid pid) const {
  const auto state = appStates_.find(pid);
  // Looks up without inserting, unlike windowState, so events never create state objects.
  return state != appStates_.end() ? state->second : nullptr;
}

void Vitrail::bump(Pid pid) {
  if (const auto state = existingState(pid)) state->bumpWindowVersion();
}

void Vitrail::bumpBadge(Pid pid) {
  if (const auto state = existingState(pid)) state->bumpBadgeVersion();
}

void Vitrail::bumpEveryState() {
  // A bump may run client code that asks for another state; the copy keeps the walk valid.
  const auto states = appStates_;
  // Iterates over the copy, so states created by client code during the walk are not bumped this
  // time.
  for (const auto& [pid, state] : states) state->bumpWindowVersion();
}

void Vitrail::bumpByWindowID(WindowID windowID) {
  const std::optional<CapturedWindow> stored = repository()->readCacheForWindowID(windowID);
  if (!stored) {
    bumpEveryState();
    return;
  }
  // A window still in the store refreshes the badge of its owner and bumps only that owner's
  // state.
  badgePoller_->refreshBadge(stored->ownerPID());
  bump(stored->ownerPID());
}

std::vector<Pid> Vitrail::trackedPIDs() const {
  std::vector<Pid> pids;
  pids.reserve(trackedApplications_.size());
  // Feeds the badge poller's list of processes to watch, in tracked-list order.
  for (const auto& application : trackedApplications_) pids.push_back(application->processIdentifier());
  return pids;
}

std::vector<Pid> Vitrail::statePIDs() const {
  std::vector<Pid> pids;
  pids.reserve(appStates_.size());
  // Lists only processes whose state has been requested, in the map's unspecified order.
  for (const auto& entry : appStates_) pids.push_back(entry.first);
  return pids;
}

}  // namespace vitrail
