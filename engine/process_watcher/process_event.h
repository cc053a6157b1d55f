/*
 * A small value type for process-watcher reports, built through static factories that keep kind,
 * application and pid consistent. Factories that take an application read the pid from it.
 * applicationTerminated carries only a pid, and spaceChanged carries neither.
 */
#pragma once

#include "engine/model/identifiers.h"
#include "platform/workspace.h"

namespace vitrail {

// What the process watcher reports about the regular applications.
struct ProcessEvent {
  enum class Kind {
    applicationWillLaunch,
    applicationLaunched,
    applicationTerminated,
    applicationActivated,
    applicationDeactivated,
    spaceChanged,
  };

  static ProcessEvent applicationWillLaunch(lumora::platform::RunningApplicationPtr application) {
    return withApplication(Kind::applicationWillLaunch, std::move(application));
  }
  static ProcessEvent applicationLaunched(lumora::platform::RunningApplicationPtr application) {
    return withApplication(Kind::applicationLaunched, std::move(application));
  }
  static ProcessEvent applicationTerminated(Pid pid) { return ProcessEvent{Kind::applicationTerminated, nullptr, pid}; }
  static ProcessEvent applicationActivated(lumora::platform::RunningApplicationPtr application) {
    return withApplication(Kind::applicationActivated, std::move(application));
  }
  static ProcessEvent applicationDeactivated(lumora::platform::RunningApplicationPtr application) {
    return withApplication(Kind::applicationDeactivated, std::move(application));
  }
  static ProcessEvent spaceChanged() { return ProcessEvent{Kind::spaceChanged, nullptr, 0}; }

  // The default kind is spaceChanged, which matches the default null application and pid 0.
  Kind kind = Kind::spaceChanged;
  // The application, for every kind but applicationTerminated and spaceChanged.
  lumora::platform::RunningApplicationPtr application;
  // The application's process, for every kind but spaceChanged (0 there).
  Pid pid = 0;

 private:
  static ProcessEvent withApplication(Kind kind, lumora::platform::RunningApplicationPtr application) {
    // The application must be non-null; its pid is read before the pointer is moved into the
    // event.
    const Pid pid = application->processIdentifier();
    return ProcessEvent{kind, std::move(application), pid};
  }
};

}  // namespace vitrail
