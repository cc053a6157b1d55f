/*
 * Turns the session's pointer reports into platform events and sends them to monitors. Each report
 * updates the shared State (last location, modifiers) under its mutex. Then, unless the pointer is
 * over one of the application's own top-level windows, the events are posted to the main executor
 * for the global monitors whose mask matches. Local monitors get events through deliverLocal as a
 * chain in which each handler may rewrite or swallow the event. Both paths copy the matching
 * monitors out under the lock and check installed before each call, so a handler may remove
 * monitors, including itself.
 */
#include "platform/x11/x11_events.h"

#include <algorithm>

#include "platform/x11/x11_session.h"
#include "runtime/runtime.h"

namespace lumora::platform::x11 {
namespace {

// The other bits of X's mask (Lock, Mod2, Mod3, Mod5) have no platform flag and are dropped by
// modifierFlagsOf.
constexpr std::uint16_t kShiftMask = 1 << 0;
constexpr std::uint16_t kControlMask = 1 << 2;
constexpr std::uint16_t kMod1Mask = 1 << 3;  // Alt
constexpr std::uint16_t kMod4Mask = 1 << 6;  // Super

EventType typeOf(PointerReport::Input input) {
  using Input = PointerReport::Input;
  switch (input) {
    case Input::motion: return EventType::mouseMoved;
    case Input::leftDown: return EventType::leftMouseDown;
    case Input::leftUp: return EventType::leftMouseUp;
    case Input::rightDown: return EventType::rightMouseDown;
    case Input::rightUp: return EventType::rightMouseUp;
    case Input::otherDown: return EventType::otherMouseDown;
    case Input::otherUp: return EventType::otherMouseUp;
  }
  // Reached only for a value outside the enumerators, which is treated as motion.
  return EventType::mouseMoved;
}

}  // namespace

// Example: a mask of 0x0D (Shift, Control, Alt) gives kShift | kControl | kOption.
std::uint64_t modifierFlagsOf(std::uint16_t mask) {
  std::uint64_t flags = 0;
  if (mask & kShiftMask) flags |= modifier::kShift;
  if (mask & kControlMask) flags |= modifier::kControl;
  if (mask & kMod1Mask) flags |= modifier::kOption;
  if (mask & kMod4Mask) flags |= modifier::kCommand;
  return flags;
}

struct X11Events::Monitor final : EventMonitorToken {
  // Decides which handler is set and which delivery path picks the monitor up: globalHandler when
  // true, localHandler when false.
  bool global = true;
  std::uint64_t mask = 0;
  std::function<void(const Event&)> globalHandler;
  std::function<std::optional<Event>(const Event&)> localHandler;
};

struct X11Events::State {
  std::mutex mutex;
  std::vector<std::shared_ptr<Monitor>> monitors;
  Point location;  // bottom-left global coordinates
  std::uint64_t modifiers = 0;
  // Stays empty until setOwnWindowTest is called; while it is empty, no report is held back as the
  // application's own.
  std::function<bool(std::uint32_t)> isOwn;

  bool installed(const std::shared_ptr<Monitor>& monitor) {
    std::lock_guard lock(mutex);
    return std::find(monitors.begin(), monitors.end(), monitor) != monitors.end();
  }
};

X11Events::X11Events(std::shared_ptr<X11Session> session)
    : session_(std::move(session)), state_(std::make_shared<State>()) {
  // The weak captures keep the session's handler from holding State or the session alive; once
  // either is gone, reports are dropped.
  session_->setPointerHandler([weak = std::weak_ptr<State>(state_), session = std::weak_ptr<X11Session>(session_)](
                                  const PointerReport& report) {
    auto state = weak.lock();
    auto desktop = session.lock();
    if (state && desktop) reported(state, *desktop, report);
  });
}

X11Events::~X11Events() { session_->setPointerHandler({}); }

std::shared_ptr<EventMonitorToken> X11Events::addGlobalMonitor(std::uint64_t mask, std::function<void(const Event&)> handler) {
  // Without XInput2 the pointer cannot be followed outside our own windows: refused, as without
  // the permission.
  if (!session_->connection().extensions().xinput) return nullptr;
  auto monitor = std::make_shared<Monitor>();
  monitor->mask = mask;
  monitor->globalHandler = std::move(handler);
  std::lock_guard lock(state_->mutex);
  state_->monitors.push_back(monitor);
  return monitor;
}

std::shared_ptr<EventMonitorToken> X11Events::addLocalMonitor(std::uint64_t mask,
                                                              std::function<std::optional<Event>(const Event&)> handler) {
  auto monitor = std::make_shared<Monitor>();
  monitor->global = false;
  monitor->mask = mask;
  monitor->localHandler = std::move(handler);
  std::lock_guard lock(state_->mutex);
  state_->monitors.push_back(monitor);
  return monitor;
}

void X11Events::removeMonitor(const std::shared_ptr<EventMonitorToken>& token) {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->monitors, [&](const auto& m) { return m.get() == token.get(); });
}

Point X11Events::mouseLocation() {
  std::lock_guard lock(state_->mutex);
  return state_->location;
}

std::uint64_t X11Events::modifierFlags() {
  std::lock_guard lock(state_->mutex);
  return state_->modifiers;
}

void X11Events::setOwnWindowTest(std::function<bool(std::uint32_t topLevel)> isOwn) {
  std::lock_guard lock(state_->mutex);
  state_->isOwn = std::move(isOwn);
}

std::optional<Event> X11Events::deliverLocal(const Event& event) {
  // Matching monitors are copied under the lock and called without it, so a handler can add or
  // remove monitors without blocking on the mutex.
  std::vector<std::shared_ptr<Monitor>> locals;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& m : state_->monitors) {
      if (!m->global && (m->mask & eventMask(event.type))) locals.push_back(m);
    }
  }
  std::optional<Event> current = event;
  for (const auto& m : locals) {
    if (!current) break;
    // A monitor removed by an earlier handler in this pass is skipped, and a swallowed event
    // (nullopt) ends the chain.
    if (state_->installed(m)) current = m->localHandler(*current);
  }
  return current;
}

void X11Events::reported(const std::shared_ptr<State>& state_, X11Session& session, const PointerReport& report) {
  // Converts X's top-down root pixels to bottom-left points, flipped against the primary monitor's
  // height in points.
  const auto where = session.store().read([&](const DesktopModel& m) {
    const CoordinateSpace space = m.coordinates();
    const double height = space.toPoints(m.primaryMonitor()).size.height;
    return flipped(space.toPoints(report.rootX, report.rootY), height);
  });
  std::vector<Event> events;
  std::function<bool(std::uint32_t)> isOwn;
  {
    std::lock_guard lock(state_->mutex);
    state_->location = where;
    state_->modifiers = modifierFlagsOf(report.modifierMask);
    // The test is copied so that it can run outside the lock.
    isOwn = state_->isOwn;
    for (PointerReport::Input input : report.inputs) {
      Event e;
      e.type = typeOf(input);
      e.locationInWindow = where;
      e.modifierFlags = state_->modifiers;
      events.push_back(e);
    }
  }
  // Location and modifiers are already updated even when nothing is posted, such as for a bare
  // position report or input over an own window.
  if (events.empty() || (isOwn && isOwn(report.topLevelUnderPointer))) return;
  // The lambda holds its own reference to State, so State stays valid until the posted batch has
  // run.
  runtime::current().main().post([state = state_, events = std::move(events)] {
    for (const Event& e : events) {
      std::vector<std::shared_ptr<Monitor>> globals;
      {
        std::lock_guard lock(state->mutex);
        for (const auto& m : state->monitors) {
          if (m->global && (m->mask & eventMask(e.type))) globals.push_back(m);
        }
      }
      for (const auto& m : globals) {
        // The check is repeated for each event, so a handler that removes a monitor stops that
        // monitor's later deliveries in the same batch.
        if (state->installed(m)) m->globalHandler(e);
      }
    }
  });
}

}  // namespace lumora::platform::x11
