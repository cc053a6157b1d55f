/*
 * Carries out the state changes of the simulated desktop on a Transaction that holds the world and
 * its mutable state. Each operation checks its target through the require lookups, changes
 * WorldState, then queues effects with `later`: accessibility notifications through
 * notifyObservers and workspace notifications through postWorkspace. Those effects run only after
 * takeEffects hands them out. Operations call each other, so one change can cascade: terminate
 * removes windows and may activate another app, and activate may unhide and raise. Identifiers
 * come from counters that skip numbers in use, and a removed window number is never handed out
 * again.
 */
#include "platform/sim/transaction.h"

#include <algorithm>
#include <stdexcept>

#include "platform/sim/sim_running_application.h"
#include "platform/sim/window_picture.h"
#include "platform/sim/world.h"
#include "runtime/runtime.h"

namespace lumora::platform::sim {
namespace {

std::invalid_argument unknown(const std::string& what, std::int64_t id) {
  return std::invalid_argument("the simulated desktop has no " + what + " " + std::to_string(id));
}

}  // namespace

ProcessRecord& Transaction::requireLive(Pid pid) {
  ProcessRecord* p = state_.liveProcess(pid);
  if (p == nullptr) throw unknown("running process", pid);
  return *p;
}

WindowRecord& Transaction::requireWindow(WindowNumber number) {
  WindowRecord* w = state_.findWindow(number);
  if (w == nullptr) throw unknown("window", number);
  return *w;
}

DisplayRecord& Transaction::requireDisplay(DisplayID id) {
  DisplayRecord* d = state_.findDisplay(id);
  if (d == nullptr) throw unknown("display", id);
  return *d;
}

// --- Identifiers ---

Pid Transaction::takePid(const AppSpec& app) {
  // A requested pid must be positive and not held; pidHolder also gets the app's bundle ID.
  if (app.pid) {
    if (*app.pid <= 0) throw std::invalid_argument("pid " + std::to_string(*app.pid) + " cannot name a process");
    if (const AppSpec* holder = state_.pidHolder(*app.pid, app.bundleID)) {
      throw std::invalid_argument("pid " + std::to_string(*app.pid) + " is already taken by " + holder->name);
    }
    return *app.pid;
  }
  while (state_.pidHolder(state_.nextPid, {}) != nullptr) ++state_.nextPid;
  return state_.nextPid++;
}

WindowNumber Transaction::takeWindowNumber(std::optional<WindowNumber> requested) {
  const auto taken = [&](WindowNumber n) {
    return state_.windows.contains(n) || state_.retiredWindowNumbers.contains(n);
  };
  if (requested) {
    const std::string number = "window number " + std::to_string(*requested);
    // The checks run in order, so a live number reports "already taken" and only a retired one
    // reports that it is never given out again.
    if (*requested == 0) throw std::invalid_argument(number + " cannot name a window");
    if (state_.windows.contains(*requested)) throw std::invalid_argument(number + " is already taken");
    if (taken(*requested)) throw std::invalid_argument(number + " was taken before and is never given out again");
    return *requested;
  }
  while (taken(state_.nextWindowNumber)) ++state_.nextWindowNumber;
  return state_.nextWindowNumber++;
}

SpaceID Transaction::takeSpaceID(std::optional<SpaceID> requested) {
  if (requested) {
    if (*requested <= 0) throw std::invalid_argument("Space " + std::to_string(*requested) + " cannot name a Space");
    if (state_.isSpaceTaken(*requested)) {
      throw std::invalid_argument("Space " + std::to_string(*requested) + " is already taken");
    }
    return *requested;
  }
  while (state_.isSpaceTaken(state_.nextSpaceID)) ++state_.nextSpaceID;
  return state_.nextSpaceID++;
}

// --- Processes ---

Pid Transaction::launch(AppSpec app, bool announced) {
  // The pid is taken first, so a bad request throws before anything is recorded.
  const Pid pid = takePid(app);
  // The pid is cleared, so the spec stored in installed and in the process carries none.
  app.pid.reset();
  if (app.bundleURL.empty()) app.bundleURL = "file:///Applications/" + app.name + ".app/";
  if (!app.icon) app.icon = renderIcon(app.bundleID.empty() ? app.name : app.bundleID);
  // A bundle launched again replaces its installed entry with this spec.
  if (!app.bundleID.empty()) state_.installed[app.bundleID] = app;
  ProcessRecord& p = state_.processes[pid];
  p.pid = pid;
  p.app = std::move(app);
  state_.launchOrder.push_back(pid);
  state_.dockChanged();
  // An unannounced launch changes state but queues no workspace notification.
  if (!announced) return pid;
  postWorkspace(notification::kWillLaunchApplication, pid);
  if (p.app.finishedLaunching) postWorkspace(notification::kDidLaunchApplication, pid);
  return pid;
}

void Transaction::addOwnProcess(Pid pid, AppSpec app) {
  // Unlike launch, the process gets no launchOrder entry, no dock change and no notification.
  ProcessRecord& p = state_.processes[pid];
  p.pid = pid;
  p.app = std::move(app);
}

void Transaction::setFinishedLaunching(Pid pid, bool finished) {
  ProcessRecord& p = requireLive(pid);
  // Does nothing when the value is unchanged, so did-launch is posted once for each change from
  // false to true.
  if (p.app.finishedLaunching == finished) return;
  p.app.finishedLaunching = finished;
  // The workspace announces a launch once the application has finished launching.
  if (finished) postWorkspace(notification::kDidLaunchApplication, pid);
}

void Transaction::terminate(Pid pid) {
  ProcessRecord& p = requireLive(pid);
  const bool wasActive = p.active;
  // The loop runs over a copy because removeWindow erases from p.windows. These removals post no
  // destroyed notification, unlike closeWindow.
  for (WindowNumber n : std::vector<WindowNumber>(p.windows)) removeWindow(n);
  // The record is kept and marked terminated; liveProcess then rejects the pid.
  p.terminated = true;
  state_.dockChanged();
  p.active = false;
  p.mainWindow = 0;
  state_.badges.erase(p.app.bundleID);
  postWorkspace(notification::kDidTerminateApplication, pid);
  // Whether the process was active is saved before `active` is cleared, so the next app is chosen
  // only when the active one quit.
  if (wasActive) activateNext(pid);
}

void Transaction::activate(Pid pid, std::uint32_t options) {
  ProcessRecord& p = requireLive(pid);
  // A regular app takes the menu bar even when it is already active.
  if (p.app.policy == ActivationPolicy::regular) state_.menuBarOwner = pid;
  if (p.hidden) unhide(pid);
  if (options & 1) {
    // All windows come forward, keeping their order among themselves.
    std::vector<WindowNumber> own;
    for (WindowNumber n : state_.zOrder) {
      if (state_.windows.at(n).owner == pid) own.push_back(n);
    }
    // Raising from back to front leaves the order intact: own windows A, B, C (front first) are
    // raised C, B, A and end up A, B, C at the front.
    for (auto it = own.rbegin(); it != own.rend(); ++it) raise(*it);
  } else if (p.mainWindow != 0) {
    raise(p.mainWindow);
  }
  // The windows are raised even when the app is already active; only the notifications are
  // skipped.
  if (p.active) return;
  // The previous app is deactivated first, so its did-deactivate is queued before this app's
  // did-activate.
  if (auto previous = state_.activePid()) {
    state_.processes.at(*previous).active = false;
    postWorkspace(notification::kDidDeactivateApplication, *previous);
  }
  p.active = true;
  postWorkspace(notification::kDidActivateApplication, pid);
}

void Transaction::hide(Pid pid) {
  ProcessRecord& p = requireLive(pid);
  if (p.hidden) return;
  p.hidden = true;
  // The accessibility hidden notification is queued before the workspace's did-hide.
  notifyObservers(applicationKey(pid), ax::kApplicationHidden);
  postWorkspace(notification::kDidHideApplication, pid);
  // A hidden active app gives up the front: did-deactivate, then activateNext.
  if (p.active) {
    p.active = false;
    postWorkspace(notification::kDidDeactivateApplication, pid);
    activateNext(pid);
  }
}

void Transaction::unhide(Pid pid) {
  ProcessRecord& p = requireLive(pid);
  if (!p.hidden) return;
  p.hidden = false;
  notifyObservers(applicationKey(pid), ax::kApplicationShown);
  postWorkspace(notification::kDidUnhideApplication, pid);
}

void Transaction::activateNext(Pid leaving) {
  // Walks windows front to back; the first on-screen window of another regular app decides. If
  // nothing qualifies and the Finder is the one leaving, no app becomes active.
  for (WindowNumber n : state_.zOrder) {
    const WindowRecord& w = state_.windows.at(n);
    const ProcessRecord& owner = state_.processes.at(w.owner);
    if (w.owner != leaving && owner.app.policy == ActivationPolicy::regular && state_.isOnScreen(w)) {
      activate(w.owner);
      return;
    }
  }
  auto finder = state_.pidForBundle(kBundleFinder);
  if (finder && *finder != leaving) activate(*finder);
}

// --- Windows ---

WindowNumber Transaction::openWindow(Pid owner, WindowSpec spec) {
  ProcessRecord& p = requireLive(owner);
  // Element numbers are unique within a process; an explicit duplicate throws before a window
  // number is taken.
  if (spec.elementNumber) {
    for (WindowNumber n : p.windows) {
      if (state_.windows.at(n).elementNumber() == *spec.elementNumber) {
        throw std::invalid_argument("process " + std::to_string(owner) + " already has a window with element number " +
                                    std::to_string(*spec.elementNumber));
      }
    }
  } else {
    spec.elementNumber = p.nextElementNumber;
  }
  const WindowNumber number = takeWindowNumber(spec.number);
  spec.number = number;
  // The counter stays past explicit numbers: with next at 3 and 7 requested, next becomes 8.
  p.nextElementNumber = std::max(p.nextElementNumber, *spec.elementNumber + 1);
  // With no Spaces given, the window goes on the current Space of the display that holds its
  // frame's centre.
  if (!spec.spaces) {
    const Point centre{spec.frame.midX(), spec.frame.midY()};
    spec.spaces = std::vector<SpaceID>{state_.displayAt(centre).current};
  }
  // becomesMain is read before the spec is moved into the record.
  const bool becomesMain = spec.becomesMain;
  WindowRecord& w = state_.windows[number];
  w.number = number;
  w.owner = owner;
  w.spec = std::move(spec);
  // Points at the record in `windows`; removeWindow erases the entry along with the record.
  state_.windowElements[{owner, w.elementNumber()}] = &w;
  p.windows.push_back(number);
  // A new window opens at the front of the z order but does not activate its app.
  state_.zOrder.insert(state_.zOrder.begin(), number);
  notifyObservers(windowKey(w), ax::kWindowCreated);
  if (becomesMain) focus(number);
  return number;
}

void Transaction::closeWindow(WindowNumber number) {
  const WindowRecord& w = requireWindow(number);
  // The key and owner are copied because removeWindow destroys the record that w refers to.
  const ElementKey key = windowKey(w);
  const Pid owner = w.owner;
  removeWindow(number);
  // The destroyed notification is queued after removal, with the key saved above.
  notifyObservers(key, ax::kUIElementDestroyed);
  ProcessRecord& p = state_.processes.at(owner);
  // If the closed window was main, another one takes its place.
  if (p.mainWindow == number) chooseNextMain(p, number);
}

void Transaction::removeWindow(WindowNumber number) {
  const WindowRecord& w = state_.windows.at(number);
  const Pid owner = w.owner;
  state_.windowElements.erase({owner, w.elementNumber()});
  std::erase(state_.processes.at(owner).windows, number);
  std::erase(state_.zOrder, number);
  state_.windows.erase(number);
  // The number is retired so takeWindowNumber will never give it out again; its cached picture is
  // dropped.
  state_.retiredWindowNumbers.insert(number);
  world_.pictures_.forget(number);
}

void Transaction::chooseNextMain(ProcessRecord& process, WindowNumber leaving) {
  // main is cleared first; if no window qualifies it stays 0 and nothing is posted.
  process.mainWindow = 0;
  for (WindowNumber n : state_.zOrder) {
    const WindowRecord& w = state_.windows.at(n);
    // The leaving window is skipped by number because a minimized window stays in the z order.
    if (n != leaving && w.owner == process.pid && !w.spec.minimized) {
      focus(n);
      return;
    }
  }
}

void Transaction::setTitle(WindowNumber number, const std::string& title) {
  WindowRecord& w = requireWindow(number);
  if (w.spec.title == title) return;
  w.spec.title = title;
  notifyObservers(windowKey(w), ax::kTitleChanged);
}

void Transaction::setFrame(WindowNumber number, const Rect& frame) {
  WindowRecord& w = requireWindow(number);
  const Rect old = w.spec.frame;
  // The frame is always stored; moved and resized are posted separately, and both when both
  // change.
  w.spec.frame = frame;
  if (old.origin != frame.origin) notifyObservers(windowKey(w), ax::kWindowMoved);
  if (old.size != frame.size) notifyObservers(windowKey(w), ax::kWindowResized);
}

void Transaction::setMinimized(WindowNumber number, bool minimized) {
  WindowRecord& w = requireWindow(number);
  if (w.spec.minimized == minimized) return;
  w.spec.minimized = minimized;
  notifyObservers(windowKey(w), minimized ? ax::kWindowMiniaturized : ax::kWindowDeminiaturized);
  ProcessRecord& owner = state_.processes.at(w.owner);
  if (minimized) {
    if (owner.mainWindow == number) chooseNextMain(owner, number);
  } else {
    raise(number);
    focus(number);
  }
}

void Transaction::setFullScreen(WindowNumber number, bool fullScreen) {
  WindowRecord& w = requireWindow(number);
  if (w.spec.fullScreen == fullScreen) return;
  w.spec.fullScreen = fullScreen;
  // A full-screen window covers its display; leaving full screen puts the old frame back.
  if (fullScreen) {
    // The old frame is saved before the window takes its display's frame, so leaving full screen
    // can put it back.
    w.frameBeforeFullScreen = w.spec.frame;
    const Point centre{w.spec.frame.midX(), w.spec.frame.midY()};
    setFrame(number, state_.displayAt(centre).spec.frame);
  } else if (w.frameBeforeFullScreen) {
    const Rect restored = *w.frameBeforeFullScreen;
    w.frameBeforeFullScreen.reset();
    setFrame(number, restored);
  }
}

void Transaction::focus(WindowNumber number) {
  WindowRecord& w = requireWindow(number);
  ProcessRecord& owner = state_.processes.at(w.owner);
  // Only a change of main window posts main-changed and focused-changed; the active app is left
  // alone.
  if (owner.mainWindow == number) return;
  owner.mainWindow = number;
  notifyObservers(windowKey(w), ax::kMainWindowChanged);
  notifyObservers(windowKey(w), ax::kFocusedWindowChanged);
}

void Transaction::raise(WindowNumber number) {
  // Checks that the window exists; raising posts nothing.
  requireWindow(number);
  std::erase(state_.zOrder, number);
  state_.zOrder.insert(state_.zOrder.begin(), number);
}

// --- Spaces ---

SpaceID Transaction::addSpace(DisplayID display, std::optional<SpaceID> requested) {
  DisplayRecord& d = requireDisplay(display);
  const SpaceID id = takeSpaceID(requested);
  d.spaces.push_back(id);
  // The first Space added to a display with none current becomes its current one.
  if (d.current == 0) d.current = id;
  return id;
}

void Transaction::switchSpace(DisplayID display, SpaceID space) {
  DisplayRecord& d = requireDisplay(display);
  if (std::find(d.spaces.begin(), d.spaces.end(), space) == d.spaces.end()) {
    throw std::invalid_argument("display " + std::to_string(display) + " has no Space " + std::to_string(space));
  }
  // Switching to the Space already current posts no change.
  if (d.current == space) return;
  d.current = space;
  postWorkspace(notification::kActiveSpaceDidChange);
}

// --- Effects ---

void Transaction::notifyObservers(const ElementKey& element, const std::string& name) {
  // Observers are kept per pid. A registration matches when its name matches and it was made on
  // this element or on the app's element.
  const auto observed = world_.observers_.find(element.pid);
  if (observed == world_.observers_.end()) return;
  const ElementKey app = applicationKey(element.pid);
  std::weak_ptr<World> weakWorld = world_.weak_from_this();
  // Observers already destroyed are pruned before the loop.
  std::erase_if(observed->second, [](const auto& o) { return o.expired(); });
  for (const auto& weak : observed->second) {
    std::shared_ptr<ObserverRecord> observer = weak.lock();
    if (!observer || !observer->alive) continue;
    for (const auto& r : observer->registrations) {
      if (r.name != name || (r.element != element && r.element != app)) continue;
      // Delivery takes two hops: the effect runs after the transaction, then posts to the main
      // queue. Everything is checked again at delivery, and a world already destroyed drops the
      // call.
      later([weakWorld, observer, registered = r.element, element, name, context = r.context] {
        runtime::current().main().post([weakWorld, observer, registered, element, name, context] {
          auto world = weakWorld.lock();
          if (!world) return;
          // The run-loop source delivers only while scheduled, and only what is still registered
          // for a process that still runs.
          const bool deliver = world->read([&](const WorldState& s) {
            return observer->alive && observer->scheduled && observer->isRegistered(registered, name) &&
                   s.liveProcess(element.pid) != nullptr;
          });
          if (!deliver) return;
          const Element delivered = makeElement(element);
          if (auto report = world->accessibilityDeliveryObserver()) report(element.pid, delivered, name);
          observer->callback(element.pid, delivered, name, context);
        });
      });
    }
  }
}

void Transaction::postWorkspace(const std::string& name, std::optional<Pid> application) {
  Notification n{name, {}};
  // The application object is made now, inside the transaction; only the posting waits.
  if (application) n.userInfo[notification::kApplicationKey] = this->application(*application);
  LocalNotificationCenter* center = &world_.workspaceCenter();
  later([center, n = std::move(n)] { center->post(n); });
}

RunningApplicationPtr Transaction::application(Pid pid) {
  RunningApplicationPtr& app = world_.applications_[pid];
  // One object per pid, made on first request and then reused.
  if (!app) app = std::make_shared<SimRunningApplication>(world_.weak_from_this(), pid);
  return app;
}

void Transaction::addObserver(std::shared_ptr<ObserverRecord> observer) {
  std::vector<std::weak_ptr<ObserverRecord>>& observers = world_.observers_[observer->pid];
  // Only a weak pointer is stored, so the caller must keep the shared_ptr alive for the observer
  // to keep receiving.
  observers.push_back(std::move(observer));
}

}  // namespace lumora::platform::sim
