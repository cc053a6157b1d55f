#pragma once

#include <memory>
#include <vector>

#include "engine/process_watcher/process_event.h"
#include "platform/workspace.h"
#include "runtime/clock.h"
#include "runtime/subject.h"

namespace vitrail {

// Reports which regular applications start, quit, become active or inactive, and when the
// current Space changes, from the workspace's notifications. Because a notification can be
// missed (an application that finishes launching without one, a change of activation policy),
// it also reconciles its set of regular processes with the running applications each time the
// main run loop is about to wait — at most once per kReconcileInterval, and only when the number
// of running applications changed.
//
// Main thread: it is made, used and stopped there, and its events are sent there. The
// registrations hold it weakly. runningApplications() and frontmostApplication() may be called
// from any thread.
class ProcessWatcher {
 public:
  static constexpr lumora::runtime::Duration kReconcileInterval = lumora::runtime::seconds(1.0);

  // Starts watching the current platform's workspace.
  ProcessWatcher();
  // Stops watching.
  ~ProcessWatcher();
  ProcessWatcher(const ProcessWatcher&) = delete;
  ProcessWatcher& operator=(const ProcessWatcher&) = delete;

  lumora::runtime::Subject<ProcessEvent>& events();

  // The running applications whose activation policy is regular, in the workspace's order: the
  // applications the engine tracks.
  std::vector<lumora::platform::RunningApplicationPtr> runningApplications() const;
  // The last regular application reported active; at first the workspace's frontmost application,
  // whatever its policy.
  lumora::platform::RunningApplicationPtr frontmostApplication() const;

  // Starts watching again after a stop; does nothing while watching.
  void startWatching();
  void stopWatching();

 private:
  class Core;
  std::shared_ptr<Core> core_;
};

}  // namespace vitrail
