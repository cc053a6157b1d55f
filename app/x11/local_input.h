#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "platform/events.h"
#include "runtime/one_shot_timer.h"

class QWheelEvent;
class QWindow;

namespace lumora::app {

// How long a touchpad's scrolling may pause before its gesture counts as ended.
inline constexpr runtime::Duration kScrollGestureGap = runtime::seconds(0.15);

// Gives X's scrolling the platform's gesture phases. X reports a touchpad's smooth scrolling as a run
// of precise deltas without phases: the first of a run begins a gesture, the next ones change it, and
// a pause of kScrollGestureGap ends it (an ended event of its own, with no delta). A classic wheel's
// steps carry no phase, as on the platform; deltas that come with phases pass as they are.
class ScrollGestures {
 public:
  using Deliver = std::function<void(const platform::Event&)>;
  explicit ScrollGestures(Deliver deliver);

  // One scroll as the toolkit reports it; returns the event to deliver now.
  platform::Event phased(platform::Event event);

 private:
  Deliver deliver_;
  runtime::OneShotTimer gap_;
  bool inGesture_ = false;
  platform::Event last_;
};

// Hands the input Qt delivers to the application's own windows to its local monitors first, as the
// platform does: mouse movement, presses and releases, and scrolling (a wheel's steps as classic
// deltas, a touchpad's as precise ones, with gesture phases). A monitor may swallow an event, which
// then never reaches the window's widgets.
class LocalInput final : public QObject {
 public:
  using Deliver = std::function<std::optional<platform::Event>(const platform::Event&)>;
  // Whether a toolkit window is one of the application's own.
  using Owns = std::function<bool(const QWindow*)>;
  // Installs itself on the application; removes itself when destroyed.
  LocalInput(Deliver deliver, Owns owns);
  ~LocalInput() override;

  // The platform's scroll event for a toolkit's wheel event (no phase made up yet).
  static platform::Event scrollEvent(const QWheelEvent& event, platform::Point bottomLeft);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Deliver deliver_;
  Owns owns_;
  ScrollGestures gestures_;
};

}  // namespace lumora::app
