/*
 * Watches the workspace for regular applications and turns platform notifications into
 * ProcessEvents on one Subject. The shared Core registers six notification handlers on the main
 * executor and a before-waiting hook on the main loop. Both hold Core weakly, so a callback that
 * arrives after Core is gone does nothing. knownPIDs_ tracks regular processes so that reconcile()
 * can emit launches and terminations the notifications did not report. The frontmost application
 * is the only member guarded by a mutex.
 */
#include "engine/process_watcher/process_watcher.h"

#include <any>
#include <array>
#include <cstddef>
#include <mutex>
#include <set>
#include <utility>

#include "platform/notification_center.h"
#include "platform/notified_application.h"
#include "platform/platform.h"
#include "runtime/executor.h"
#include "runtime/runtime.h"

namespace vitrail {

namespace platform = lumora::platform;
namespace runtime = lumora::runtime;

namespace {

bool isRegular(const platform::RunningApplication& application) {
  return application.activationPolicy() == platform::ActivationPolicy::regular;
}

std::vector<platform::RunningApplicationPtr> regularApplications(platform::Workspace& workspace) {
  std::vector<platform::RunningApplicationPtr> regular;
  for (auto& application : workspace.runningApplications()) {
    // Null entries and non-regular applications are dropped.
    if (application && isRegular(*application)) regular.push_back(std::move(application));
  }
  return regular;
}

using platform::applicationOf;

}  // namespace

class ProcessWatcher::Core : public std::enable_shared_from_this<Core> {
 public:
  Core()
      : workspace_(platform::current().workspace()),
        main_(runtime::current().main()),
        clock_(runtime::current().clock()),
        frontmostApplication_(workspace_.frontmostApplication()) {}

  runtime::Subject<ProcessEvent>& events() { return eventSubject_; }
  platform::Workspace& workspace() const { return workspace_; }

  platform::RunningApplicationPtr frontmostApplication() const {
    std::lock_guard lock(frontmostMutex_);
    return frontmostApplication_;
  }

  void setup() {
    // Clearing first lets startWatching() run setup() again after stop() without keeping stale
    // pids.
    knownPIDs_.clear();
    for (const auto& application : regularApplications(workspace_)) knownPIDs_.insert(application->processIdentifier());

    struct Registration {
      const char* name;
      void (Core::*handler)(const platform::Notification&);
    };
    static constexpr std::array<Registration, 6> kRegistrations = {{
        {platform::notification::kWillLaunchApplication, &Core::applicationWillLaunch},
        {platform::notification::kDidLaunchApplication, &Core::applicationDidLaunch},
        {platform::notification::kDidTerminateApplication, &Core::applicationDidTerminate},
        {platform::notification::kDidActivateApplication, &Core::applicationDidActivate},
        {platform::notification::kDidDeactivateApplication, &Core::applicationDidDeactivate},
        {platform::notification::kActiveSpaceDidChange, &Core::activeSpaceDidChange},
    }};
    platform::NotificationCenter& center = workspace_.notificationCenter();
    for (const Registration& registration : kRegistrations) {
      // Each token is kept so that stop() removes exactly these observers; handlers are delivered
      // on the main executor.
      observations_.push_back(center.addObserver(
          registration.name, &main_,
          [weak = weak_from_this(), handler = registration.handler](const platform::Notification& notification) {
            // Calls the stored member-function pointer on the locked Core; if Core is gone, the
            // notification is dropped.
            if (auto self = weak.lock()) ((*self).*handler)(notification);
          }));
    }

    // The count and time baselines start now, so the first reconcile comes only after
    // kReconcileInterval and only when the count differs.
    lastSeenCount_ = workspace_.runningApplications().size();
    lastReconcileTime_ = clock_.absoluteSeconds();
    runLoopObserver_ = main_.addBeforeWaitingObserver([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->reconcileHook();
    });
  }

  // Watching is judged by the registered observers alone.
  bool isWatching() const { return !observations_.empty(); }

  // A second call finds nothing to remove.
  void stop() {
    platform::NotificationCenter& center = workspace_.notificationCenter();
    for (const auto& token : observations_) center.removeObserver(token);
    observations_.clear();
    runLoopObserver_.reset();
  }

 private:
  void applicationWillLaunch(const platform::Notification& notification) {
    platform::RunningApplicationPtr application = applicationOf(notification);
    if (!application || !isRegular(*application)) return;
    eventSubject_.send(ProcessEvent::applicationWillLaunch(std::move(application)));
  }

  void applicationDidLaunch(const platform::Notification& notification) {
    platform::RunningApplicationPtr application = applicationOf(notification);
    if (!application || !isRegular(*application)) return;
    // Recording the pid here keeps the next reconcile from reporting this launch a second time.
    knownPIDs_.insert(application->processIdentifier());
    eventSubject_.send(ProcessEvent::applicationLaunched(std::move(application)));
  }

  // Reported whatever the policy: the process may have been regular when it was last seen.
  void applicationDidTerminate(const platform::Notification& notification) {
    platform::RunningApplicationPtr application = applicationOf(notification);
    if (!application) return;
    const Pid pid = application->processIdentifier();
    // Erasing a pid that was never known does nothing, and the event is still sent.
    knownPIDs_.erase(pid);
    eventSubject_.send(ProcessEvent::applicationTerminated(pid));
  }

  void applicationDidActivate(const platform::Notification& notification) {
    platform::RunningApplicationPtr application = applicationOf(notification);
    if (!application || !isRegular(*application)) return;
    {
      std::lock_guard lock(frontmostMutex_);
      // Only activations update the frontmost application; deactivation leaves it as it was.
      frontmostApplication_ = application;
    }
    eventSubject_.send(ProcessEvent::applicationActivated(std::move(application)));
  }

  void applicationDidDeactivate(const platform::Notification& notification) {
    platform::RunningApplicationPtr application = applicationOf(notification);
    if (!application || !isRegular(*application)) return;
    eventSubject_.send(ProcessEvent::applicationDeactivated(std::move(application)));
  }

  void activeSpaceDidChange(const platform::Notification&) { eventSubject_.send(ProcessEvent::spaceChanged()); }

  // Runs before every idle of the main loop, so its common path is one clock read.
  void reconcileHook() {
    const double now = clock_.absoluteSeconds();
    // If the interval were 2 s and the last check ran at 10.0, every hook call before 12.0 returns
    // here.
    if (now - lastReconcileTime_ < runtime::toSeconds(kReconcileInterval)) return;
    lastReconcileTime_ = now;
    const std::size_t count = workspace_.runningApplications().size();
    // Only a change in the total count, regular applications or not, leads to the full comparison.
    if (count == lastSeenCount_) return;
    lastSeenCount_ = count;
    reconcile();
  }

  void reconcile() {
    const std::vector<platform::RunningApplicationPtr> current = regularApplications(workspace_);
    std::set<Pid> currentPIDs;
    for (const auto& application : current) currentPIDs.insert(application->processIdentifier());
    if (currentPIDs == knownPIDs_) return;
    // knownPIDs_ takes the new set, while previous keeps the old one for the comparisons below.
    const std::set<Pid> previous = std::exchange(knownPIDs_, currentPIDs);
    // Example: with known {10, 20} and current {20, 30}, launched is sent for 30 and then
    // terminated for 10; in this function launches always come first.
    for (const auto& application : current) {
      if (!previous.contains(application->processIdentifier())) {
        eventSubject_.send(ProcessEvent::applicationLaunched(application));
      }
    }
    for (Pid pid : previous) {
      if (!currentPIDs.contains(pid)) eventSubject_.send(ProcessEvent::applicationTerminated(pid));
    }
  }

  platform::Workspace& workspace_;
  runtime::MainExecutor& main_;
  const runtime::Clock& clock_;
  runtime::Subject<ProcessEvent> eventSubject_;
  std::vector<std::shared_ptr<platform::NotificationToken>> observations_;
  std::unique_ptr<runtime::LoopObserver> runLoopObserver_;
  double lastReconcileTime_ = 0;
  // lastSeenCount_ counts every running application, regular or not; knownPIDs_ holds regular ones
  // only.
  std::size_t lastSeenCount_ = 0;
  std::set<Pid> knownPIDs_;
  mutable std::mutex frontmostMutex_;
  platform::RunningApplicationPtr frontmostApplication_;
};

// Core reads the current platform and runtime, so both must be installed before a watcher is
// constructed; setup() runs after make_shared so that weak_from_this() works.
ProcessWatcher::ProcessWatcher() : core_(std::make_shared<Core>()) { core_->setup(); }

// Observers are removed explicitly; the weak captures alone would only make late callbacks do
// nothing.
ProcessWatcher::~ProcessWatcher() { core_->stop(); }

runtime::Subject<ProcessEvent>& ProcessWatcher::events() { return core_->events(); }

std::vector<platform::RunningApplicationPtr> ProcessWatcher::runningApplications() const {
  // Reads the workspace live on each call, not knownPIDs_.
  return regularApplications(core_->workspace());
}

platform::RunningApplicationPtr ProcessWatcher::frontmostApplication() const { return core_->frontmostApplication(); }

void ProcessWatcher::startWatching() {
  // Only when stopped, so calling it twice does not register the handlers twice.
  if (!core_->isWatching()) core_->setup();
}

void ProcessWatcher::stopWatching() { core_->stop(); }

}  // namespace vitrail
