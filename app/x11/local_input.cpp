/*
 * Turns Qt's mouse and wheel events on the application's own windows into platform events and
 * hands them to a monitor callback before widgets see them. Positions become bottom-left global
 * points and modifiers become platform flags. Wheel events also pass through ScrollGestures, which
 * gives unphased precise scrolling began and changed phases and, from a one-shot timer on the main
 * runtime, a trailing ended event after a pause.
 */
#include "app/x11/local_input.h"

#include <QApplication>
#include <QInputDevice>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include "app/x11/qt_desktop_geometry.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace lumora::app {
namespace {

using platform::EventType;
using platform::ScrollPhase;

// One step of a classic wheel is 120 eighths of a degree; the platform counts it as one line.
constexpr double kAngleUnitsPerLine = 120;

// The pointer's place in bottom-left global coordinates.
platform::Point bottomLeft(QPointF global) {
  const auto screen = platform::current().screens().mainScreen();
  const double height = screen ? screen->frame.size.height : 0;
  // With no main screen the height is 0.
  return platform::flipped(fromQt(global), height);
}

std::uint64_t modifierFlags(Qt::KeyboardModifiers modifiers) {
  std::uint64_t flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= platform::modifier::kShift;
  if (modifiers & Qt::ControlModifier) flags |= platform::modifier::kControl;
  if (modifiers & Qt::AltModifier) flags |= platform::modifier::kOption;
  // Alt becomes Option and Meta becomes Command.
  if (modifiers & Qt::MetaModifier) flags |= platform::modifier::kCommand;
  return flags;
}

std::optional<EventType> mouseType(const QMouseEvent& e) {
  const bool press = e.type() == QEvent::MouseButtonPress;
  switch (e.type()) {
    case QEvent::MouseMove:
      // A move with a button held is a drag; left wins over right, and any other held button gives
      // an other-mouse drag.
      if (e.buttons() & Qt::LeftButton) return EventType::leftMouseDragged;
      if (e.buttons() & Qt::RightButton) return EventType::rightMouseDragged;
      if (e.buttons() != Qt::NoButton) return EventType::otherMouseDragged;
      return EventType::mouseMoved;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
      if (e.button() == Qt::LeftButton) return press ? EventType::leftMouseDown : EventType::leftMouseUp;
      if (e.button() == Qt::RightButton) return press ? EventType::rightMouseDown : EventType::rightMouseUp;
      return press ? EventType::otherMouseDown : EventType::otherMouseUp;
    default: return std::nullopt;
  }
}

ScrollPhase phaseOf(Qt::ScrollPhase phase) {
  switch (phase) {
    case Qt::ScrollBegin: return ScrollPhase::began;
    case Qt::ScrollUpdate: return ScrollPhase::changed;
    case Qt::ScrollEnd: return ScrollPhase::ended;
    default: return ScrollPhase::none;
  }
}

}  // namespace

ScrollGestures::ScrollGestures(Deliver deliver) : deliver_(std::move(deliver)), gap_(runtime::current().main()) {}

platform::Event ScrollGestures::phased(platform::Event event) {
  const bool unphased = event.phase == ScrollPhase::none && event.momentumPhase == ScrollPhase::none;
  // Already phased events, momentum events and classic wheel steps pass unchanged.
  if (!event.hasPreciseScrollingDeltas || !unphased) return event;
  event.phase = inGesture_ ? ScrollPhase::changed : ScrollPhase::began;
  inGesture_ = true;
  last_ = event;
  // Each event of a run starts the timer again, so the ended event fires only after a pause of
  // kScrollGestureGap; it repeats the last event's place and modifiers with zero deltas.
  gap_.start(kScrollGestureGap, [this] {
    inGesture_ = false;
    platform::Event ended = last_;
    ended.phase = ScrollPhase::ended;
    ended.scrollingDeltaX = 0;
    ended.scrollingDeltaY = 0;
    deliver_(ended);
  });
  return event;
}

LocalInput::LocalInput(Deliver deliver, Owns owns)
    : deliver_(std::move(deliver)), owns_(std::move(owns)), gestures_([this](const platform::Event& e) { deliver_(e); }) {
  qApp->installEventFilter(this);
}

LocalInput::~LocalInput() { qApp->removeEventFilter(this); }

platform::Event LocalInput::scrollEvent(const QWheelEvent& e, platform::Point where) {
  platform::Event event;
  event.type = EventType::scrollWheel;
  event.locationInWindow = where;
  event.modifierFlags = modifierFlags(e.modifiers());
  const bool touchpad = e.pointingDevice() != nullptr && e.pointingDevice()->type() == QInputDevice::DeviceType::TouchPad;
  // A touchpad counts as precise even when it reports only angle deltas.
  event.hasPreciseScrollingDeltas = !e.pixelDelta().isNull() || touchpad;
  if (!e.pixelDelta().isNull()) {
    event.scrollingDeltaX = e.pixelDelta().x();
    event.scrollingDeltaY = e.pixelDelta().y();
  } else {
    // One classic step of 120 eighths of a degree becomes 1 line; a reported 240 becomes 2.
    event.scrollingDeltaX = e.angleDelta().x() / kAngleUnitsPerLine;
    event.scrollingDeltaY = e.angleDelta().y() / kAngleUnitsPerLine;
  }
  // Momentum sets only the momentum phase and leaves the gesture phase none, so phased() passes it
  // on as it is.
  if (e.phase() == Qt::ScrollMomentum) {
    event.momentumPhase = ScrollPhase::changed;
  } else {
    event.phase = phaseOf(e.phase());
  }
  return event;
}

bool LocalInput::eventFilter(QObject* watched, QEvent* event) {
  // Each event is seen once, at its toolkit window, before the widget under the pointer gets it.
  auto* window = qobject_cast<QWindow*>(watched);
  // Returning false lets Qt deliver the event as usual.
  if (window == nullptr || !owns_(window)) return false;
  std::optional<platform::Event> local;
  if (event->type() == QEvent::Wheel) {
    const auto& wheel = static_cast<const QWheelEvent&>(*event);
    local = gestures_.phased(scrollEvent(wheel, bottomLeft(wheel.globalPosition())));
  } else if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonRelease) {
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const auto type = mouseType(mouse);
    if (!type) return false;
    platform::Event e;
    e.type = *type;
    e.locationInWindow = bottomLeft(mouse.globalPosition());
    e.modifierFlags = modifierFlags(mouse.modifiers());
    local = e;
  }
  if (!local) return false;
  // A monitor that returns no event swallows it: true stops Qt from passing it on to widgets.
  return !deliver_(*local).has_value();
}

}  // namespace lumora::app
