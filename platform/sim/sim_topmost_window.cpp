/*
 * Implements topmost windows as ordinary own-application windows, together with a mutex-guarded
 * registry that keeps a copy of each window's state by id. The constructor reserves a
 * window-server number, creates the own window with an input handler, sets its frame and publishes
 * its state. Each later change republishes the whole state, so the registry never holds a
 * half-built entry. The public frame uses bottom-left coordinates and is flipped against the
 * primary display's height on every write to or read from the own application, which stores the
 * other orientation. The destructor removes the registry entry and then the own window.
 */
#include "platform/sim/sim_topmost_window.h"

#include "platform/sim/transaction.h"
#include "platform/sim/world.h"

namespace lumora::platform::sim {

void TopmostWindowRegistry::put(const TopmostWindowState& state) {
  std::lock_guard lock(mutex_);
  // A second put for the same id replaces the earlier copy.
  states_[state.id] = state;
}

void TopmostWindowRegistry::remove(SimOwnApplication::WindowId id) {
  std::lock_guard lock(mutex_);
  states_.erase(id);
}

std::optional<TopmostWindowState> TopmostWindowRegistry::find(SimOwnApplication::WindowId id) const {
  std::lock_guard lock(mutex_);
  const auto it = states_.find(id);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

// The result is in id order because the states are kept in a std::map.
std::vector<TopmostWindowState> TopmostWindowRegistry::all() const {
  std::lock_guard lock(mutex_);
  std::vector<TopmostWindowState> result;
  for (const auto& [id, state] : states_) result.push_back(state);
  return result;
}

SimTopmostWindow::SimTopmostWindow(SimOwnApplication& application, std::shared_ptr<World> world,
                                   std::shared_ptr<TopmostWindowRegistry> registry, const Rect& contentRect,
                                   std::uint64_t styleMask, BackingStore backing, bool defer)
    : application_(application), world_(std::move(world)), registry_(std::move(registry)) {
  // The number is the window server's and is never given to another window, even after this one goes.
  state_.number = world_->edit([](Transaction& tx) {
    // The number is taken and added to the retired set in one transaction, so no other edit can
    // hand it out in between.
    const WindowNumber number = tx.takeWindowNumber(std::nullopt);
    tx.state().retiredWindowNumbers.insert(number);
    return number;
  });
  // The handler captures this; the destructor removes the window along with its registry entry.
  state_.id = application_.addWindow("", [this](const Event& event, Point) { handleInput(event); });
  state_.styleMask = styleMask;
  state_.backing = backing;
  state_.deferred = defer;
  // contentRect is in bottom-left coordinates and is flipped here; frame() flips the stored frame
  // back.
  application_.setWindowFrame(state_.id, flipped(contentRect, primaryHeight()));
  // Publishing comes last, after every field has been set.
  publish();
}

SimTopmostWindow::~SimTopmostWindow() {
  registry_->remove(state_.id);
  application_.removeWindow(state_.id);
}

double SimTopmostWindow::primaryHeight() const {
  return world_->read([](const WorldState& s) { return s.primary().spec.frame.size.height; });
}

Rect SimTopmostWindow::frame() const {
  return flipped(application_.window(state_.id)->frame, primaryHeight());
}

void SimTopmostWindow::configure(const TopmostWindowConfiguration& configuration) {
  // The whole configuration is kept for the registry and the drag checks; only level, shadow and
  // mouse handling are passed on to the own window.
  state_.configuration = configuration;
  application_.setWindowLevel(state_.id, configuration.level);
  application_.setWindowHasShadow(state_.id, configuration.hasShadow);
  application_.setWindowIgnoresMouseEvents(state_.id, configuration.ignoresMouseEvents);
  publish();
}

void SimTopmostWindow::setContentView(std::shared_ptr<WindowContent> content, const Rect& frame) {
  state_.content = std::move(content);
  state_.contentFrame = frame;
  publish();
}

void SimTopmostWindow::orderFrontRegardless() { application_.orderFront(state_.id, false); }

void SimTopmostWindow::orderOut() {
  // Dropping the drag origin means a drag event arriving after the window is hidden moves nothing
  // until a new press.
  dragFrom_.reset();
  application_.setWindowVisible(state_.id, false);
}

// A window movable by its background follows the pointer from a press anywhere in it until the
// button is released.
void SimTopmostWindow::handleInput(const Event& event) {
  const TopmostWindowConfiguration& c = state_.configuration;
  switch (event.type) {
    case EventType::leftMouseDown:
      // A press starts a drag only when both movable flags are set.
      if (c.movable && c.movableByWindowBackground) dragFrom_ = event.locationInWindow;
      break;
    case EventType::leftMouseDragged: {
      if (!dragFrom_) break;
      // Example: a frame at (200, 300), a press at (10, 10) and a drag to (15, 7) move the origin
      // to (205, 297).
      Rect moved = frame();
      moved.origin.x += event.locationInWindow.x - dragFrom_->x;
      moved.origin.y += event.locationInWindow.y - dragFrom_->y;
      // The origin is updated on each event, so every drag moves the window only by the step since
      // the last one.
      dragFrom_ = event.locationInWindow;
      application_.setWindowFrame(state_.id, flipped(moved, primaryHeight()));
      break;
    }
    case EventType::leftMouseUp:
      dragFrom_.reset();
      break;
    default:
      break;
  }
}

// The registry keeps a copy of state_ as it is at this moment.
void SimTopmostWindow::publish() { registry_->put(state_); }

}  // namespace lumora::platform::sim
