#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/model/identifiers.h"
#include "engine/watchers/accessibility_event.h"
#include "engine/watchers/observer_work_queue.h"
#include "platform/accessibility.h"
#include "platform/element.h"
#include "runtime/clock.h"
#include "runtime/subject.h"

namespace vitrail {

// Observes one process's window notifications through an accessibility observer registered on
// the application element, and publishes them as AccessibilityEvent values.
//
// Each kind of notification of the process is coalesced over kCoalescingDelay on the shared
// "com.vitrail.axObserverWork" queue: of a run of notifications of one kind less than that apart
// only the last is published, with its element, kCoalescingDelay after it. Events are sent from
// that queue. Notifications reach the watcher only while the main run loop runs.
//
// Owned through a shared_ptr: the observer callback and the coalescing work hold it weakly, so a
// watcher that is gone publishes nothing. Stopping, starting and resetting may come from any
// thread.
class AccessibilityWatcher : public std::enable_shared_from_this<AccessibilityWatcher> {
 public:
  static constexpr lumora::runtime::Duration kCoalescingDelay = lumora::runtime::seconds(0.1);

  // Told of each event as it is published, before the subscribers of events().
  using Forward = std::function<void(const AccessibilityEvent&)>;

  // A watcher that has started watching `pid`; null when the process cannot be observed. Its
  // events go to `forward` too, for as long as the watcher lives: the owner that merges the
  // events of many watchers does without a subscription to each.
  static std::shared_ptr<AccessibilityWatcher> create(Pid pid, Forward forward = {});

  // Stops watching.
  ~AccessibilityWatcher();
  AccessibilityWatcher(const AccessibilityWatcher&) = delete;
  AccessibilityWatcher& operator=(const AccessibilityWatcher&) = delete;

  Pid targetPID() const { return targetPID_; }
  lumora::runtime::Subject<AccessibilityEvent>& events() { return eventSubject_; }

  // Unregisters the notifications and drops the observer; notifications of this process still
  // being coalesced are dropped. Does nothing when not watching.
  void stopWatching();
  // Stops, then starts with a new observer; false when that cannot be created (the watcher then
  // stays stopped).
  bool reset();

 private:
  class Notification;

  AccessibilityWatcher(Pid pid, Forward forward);

  void publish(const AccessibilityEvent& event);

  // Makes an observer and puts it in service unless a stop or reset came after the one that
  // answered `generation`; false when no observer can be made.
  bool start(std::uint64_t generation);
  // Takes the observer out of service; answers the generation this stop began.
  std::uint64_t stop();
  // The calls into the process, made without the lock: an observer with every notification
  // registered and scheduled on the main run loop (null when it cannot be made), and the undoing.
  std::shared_ptr<lumora::platform::AXObserver> makeObserver();
  void unregister(lumora::platform::AXObserver& observer);

  const Pid targetPID_;
  const Forward forward_;
  lumora::runtime::Subject<AccessibilityEvent> eventSubject_;
  // Guards the observer in service and the count of stops, so that concurrent resets and stops
  // leave one observer or none, never two: an observer made meanwhile by an older call is undone.
  // Never held across a call into the process, which may wait out its messaging timeout.
  std::mutex lifecycleMutex_;
  std::shared_ptr<lumora::platform::AXObserver> observer_;
  std::uint64_t generation_ = 0;
  const lumora::platform::Element appElement_;
  const std::shared_ptr<ObserverWorkQueue> workQueue_;
};

}  // namespace vitrail
