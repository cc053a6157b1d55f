/*
 * Simulates the pointer, modifier keys and event monitors, turning injected input into events for
 * the application's monitors and an optional system observer. All mutable state sits in a shared
 * Registry behind one mutex. Each input method updates that state and then calls deliver. deliver
 * stamps the event, chooses local or global routing from the own-window frames and the mouse
 * capture, and posts the dispatch to the main executor. Handlers and the observer run with the
 * mutex released, so they may call back into SimEvents.
 */
#include "platform/sim/peripherals/sim_events.h"

#include <algorithm>
#include <mutex>

#include "runtime/runtime.h"

namespace lumora::platform::sim {
namespace {

// removeMonitor and the check made just before each call both compare monitors by shared_ptr
// identity.
struct Monitor {
  std::uint64_t mask = 0;
  // Exactly one of the two is set.
  std::function<void(const Event&)> global;
  std::function<std::optional<Event>(const Event&)> local;

  // A monitor counts as local when its local handler is set; addGlobalMonitor builds it with a
  // null local handler.
  bool isLocal() const { return static_cast<bool>(local); }
};

// Lets removeMonitor recover the monitor from the interface token. Dropping the token leaves the
// monitor installed, because the registry holds its own reference.
class MonitorToken final : public EventMonitorToken {
 public:
  explicit MonitorToken(std::shared_ptr<Monitor> monitor) : monitor_(std::move(monitor)) {}
  const std::shared_ptr<Monitor>& monitor() const { return monitor_; }

 private:
  std::shared_ptr<Monitor> monitor_;
};

// Only the type is set here; deliver fills in the pointer location and the modifier flags.
Event eventOfType(EventType type) {
  Event event;
  event.type = type;
  return event;
}

}  // namespace

// Owned through a shared_ptr so that posted dispatch tasks can hold a weak_ptr and do nothing once
// SimEvents is gone.
struct SimEvents::Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Monitor>> monitors;  // in registration order
  Point pointer;
  std::uint64_t flags = 0;
  bool leftDown = false;
  bool rightDown = false;
  bool globalRefused = false;
  std::function<std::vector<Rect>()> ownWindowFrames;
  // The frame of the application's window that a left press went to: until the button comes up,
  // drags and the release go to the application wherever the pointer is, as the system captures
  // the mouse for the window that was pressed.
  std::optional<Rect> capture;
  SystemObserver systemObserver;

  bool isInstalled(const std::shared_ptr<Monitor>& monitor) {
    std::lock_guard lock(mutex);
    return std::find(monitors.begin(), monitors.end(), monitor) != monitors.end();
  }

  // Returns a copy made under the lock, so handlers can add or remove monitors while the caller
  // loops over it.
  std::vector<std::shared_ptr<Monitor>> monitorsFor(EventType type, bool local) {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<Monitor>> result;
    for (const auto& monitor : monitors) {
      if (monitor->isLocal() == local && (monitor->mask & eventMask(type)) != 0) result.push_back(monitor);
    }
    return result;
  }

  // Runs on the main executor. Each monitor is checked again just before its call, so one removed
  // by an earlier handler (or after the event was posted) never sees the event.
  void dispatchToMonitors(const Event& event, bool local) {
    // On the local path each handler gets what the previous one returned; every global monitor
    // gets the unmodified event.
    std::optional<Event> passed = event;
    for (const auto& monitor : monitorsFor(event.type, local)) {
      if (!isInstalled(monitor)) continue;
      if (local) {
        passed = monitor->local(*passed);
        if (!passed) return;
      } else {
        monitor->global(event);
      }
    }
  }

  void dispatchToSystem(const Event& event, bool toOwnWindow) {
    // Copies the observer under the lock and calls it after the lock is released, so the observer
    // can re-enter SimEvents without deadlocking.
    SystemObserver observer;
    {
      std::lock_guard lock(mutex);
      observer = systemObserver;
    }
    if (observer) observer(event, toOwnWindow);
  }
};

SimEvents::SimEvents() : registry_(std::make_shared<Registry>()) {}
SimEvents::~SimEvents() = default;

std::shared_ptr<EventMonitorToken> SimEvents::addGlobalMonitor(std::uint64_t mask,
                                                               std::function<void(const Event&)> handler) {
  std::lock_guard lock(registry_->mutex);
  // While refused, this returns a null token and installs nothing; local monitors are not
  // affected.
  if (registry_->globalRefused) return nullptr;
  auto monitor = std::make_shared<Monitor>(Monitor{mask, std::move(handler), nullptr});
  registry_->monitors.push_back(monitor);
  return std::make_shared<MonitorToken>(monitor);
}

std::shared_ptr<EventMonitorToken> SimEvents::addLocalMonitor(
    std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) {
  std::lock_guard lock(registry_->mutex);
  auto monitor = std::make_shared<Monitor>(Monitor{mask, nullptr, std::move(handler)});
  registry_->monitors.push_back(monitor);
  return std::make_shared<MonitorToken>(monitor);
}

void SimEvents::removeMonitor(const std::shared_ptr<EventMonitorToken>& token) {
  // A token made by another Events implementation is ignored, and removing the same token a second
  // time erases nothing.
  const auto* ours = dynamic_cast<const MonitorToken*>(token.get());
  if (ours == nullptr) return;
  std::lock_guard lock(registry_->mutex);
  std::erase(registry_->monitors, ours->monitor());
}

Point SimEvents::mouseLocation() {
  std::lock_guard lock(registry_->mutex);
  return registry_->pointer;
}

std::uint64_t SimEvents::modifierFlags() {
  std::lock_guard lock(registry_->mutex);
  return registry_->flags;
}

void SimEvents::setOwnWindowFrames(std::function<std::vector<Rect>()> frames) {
  std::lock_guard lock(registry_->mutex);
  registry_->ownWindowFrames = std::move(frames);
}

void SimEvents::setGlobalMonitorsRefused(bool refused) {
  std::lock_guard lock(registry_->mutex);
  registry_->globalRefused = refused;
}

std::size_t SimEvents::installedMonitorCount() {
  std::lock_guard lock(registry_->mutex);
  return registry_->monitors.size();
}

void SimEvents::setSystemObserver(SystemObserver observer) {
  std::lock_guard lock(registry_->mutex);
  registry_->systemObserver = std::move(observer);
}

void SimEvents::movePointer(Point bottomLeft) {
  EventType type = EventType::mouseMoved;
  {
    std::lock_guard lock(registry_->mutex);
    registry_->pointer = bottomLeft;
    // With both buttons held the left one drags, as the system reports it.
    if (registry_->leftDown) {
      type = EventType::leftMouseDragged;
    } else if (registry_->rightDown) {
      type = EventType::rightMouseDragged;
    }
  }
  deliver(eventOfType(type));
}

void SimEvents::movePointerTopLeft(Point topLeft, double primaryScreenHeight) {
  // Flips y against the primary screen's height: (100, 20) with a height of 900 becomes (100,
  // 880).
  movePointer({topLeft.x, primaryScreenHeight - topLeft.y});
}

void SimEvents::setModifierFlags(std::uint64_t flags) {
  {
    std::lock_guard lock(registry_->mutex);
    // An unchanged value sends no flagsChanged event.
    if (registry_->flags == flags) return;
    registry_->flags = flags;
  }
  deliver(eventOfType(EventType::flagsChanged));
}

void SimEvents::mouseDown(MouseButton button, std::uint64_t modifiers) {
  // The modifiers change first and the button is marked down before delivery. So the press carries
  // the new flags, and a move after it reports a drag.
  setModifierFlags(modifiers);
  setButtonDown(button, true);
  deliver(eventOfType(button == MouseButton::left ? EventType::leftMouseDown : EventType::rightMouseDown));
}

void SimEvents::mouseUp(MouseButton button) {
  setButtonDown(button, false);
  deliver(eventOfType(button == MouseButton::left ? EventType::leftMouseUp : EventType::rightMouseUp));
}

void SimEvents::setButtonDown(MouseButton button, bool down) {
  std::lock_guard lock(registry_->mutex);
  (button == MouseButton::left ? registry_->leftDown : registry_->rightDown) = down;
}

void SimEvents::click(MouseButton button, std::uint64_t modifiers) {
  // Restores the flags held before the click, which sends a second flagsChanged only when the
  // click's modifiers differed from them.
  const std::uint64_t before = modifierFlags();
  mouseDown(button, modifiers);
  mouseUp(button);
  setModifierFlags(before);
}

void SimEvents::scroll(const ScrollInput& input) {
  Event event = eventOfType(EventType::scrollWheel);
  event.scrollingDeltaX = input.deltaX;
  event.scrollingDeltaY = input.deltaY;
  event.hasPreciseScrollingDeltas = input.precise;
  event.phase = input.phase;
  event.momentumPhase = input.momentumPhase;
  deliver(event);
}

// Stamps the pointer and modifiers, picks local or global delivery from where the pointer is, and
// posts the event to the main executor.
void SimEvents::deliver(Event event) {
  std::function<std::vector<Rect>()> frames;
  std::optional<Rect> capture;
  {
    std::lock_guard lock(registry_->mutex);
    event.locationInWindow = registry_->pointer;
    event.modifierFlags = registry_->flags;
    frames = registry_->ownWindowFrames;
    capture = registry_->capture;
  }
  // A copy in global coordinates for global monitors and the system observer, taken before the
  // location is made window-relative.
  const Event global = event;
  std::optional<Rect> target;
  if (frames) {
    // frames() runs without the lock held, and the first frame that contains the pointer wins.
    for (const Rect& frame : frames()) {
      if (frame.contains(event.locationInWindow)) {
        target = frame;
        break;
      }
    }
  }
  // A left drag or left release goes to the captured window even after the pointer has left it. A
  // frame under the pointer still takes precedence over the captured one.
  const bool captured = capture && (event.type == EventType::leftMouseDragged || event.type == EventType::leftMouseUp);
  if (captured && !target) target = capture;
  const bool local = target.has_value();
  // For example, a pointer at (150, 260) over a frame whose minX is 100 and minY is 200 arrives as
  // (50, 60).
  if (local) {
    // The application's own events carry the location within the window.
    event.locationInWindow = {event.locationInWindow.x - target->minX(), event.locationInWindow.y - target->minY()};
  }
  {
    std::lock_guard lock(registry_->mutex);
    // Capture changes only after routing, so a leftMouseUp is still routed by the capture read
    // above. A left press outside the application's windows clears any capture.
    if (event.type == EventType::leftMouseDown) {
      registry_->capture = local ? target : std::nullopt;
    } else if (event.type == EventType::leftMouseUp) {
      registry_->capture.reset();
    }
  }
  // If SimEvents is destroyed before the main executor runs this task, the weak reference expires
  // and the task does nothing. Monitors always run before the system observer.
  runtime::current().main().post([weak = std::weak_ptr<Registry>(registry_), event, global, local] {
    auto registry = weak.lock();
    if (!registry) return;
    registry->dispatchToMonitors(event, local);
    registry->dispatchToSystem(global, local);
  });
}

}  // namespace lumora::platform::sim
