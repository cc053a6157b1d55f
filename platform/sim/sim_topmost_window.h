#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/sim/sim_own_application.h"
#include "platform/topmost_window.h"

namespace lumora::platform::sim {

class World;

// A topmost window as the simulated desktop keeps it, beside its own-window state (frame, level,
// visibility), which SimOwnApplication holds like any other window's.
struct TopmostWindowState {
  SimOwnApplication::WindowId id = 0;
  WindowNumber number = 0;
  std::uint64_t styleMask = 0;
  BackingStore backing = BackingStore::buffered;
  bool deferred = false;
  TopmostWindowConfiguration configuration;
  std::shared_ptr<WindowContent> content;  // none: an empty window
  Rect contentFrame;  // window coordinates
};

// The topmost windows alive, by own-window id. Thread-safe.
class TopmostWindowRegistry {
 public:
  void put(const TopmostWindowState& state);
  void remove(SimOwnApplication::WindowId id);
  std::optional<TopmostWindowState> find(SimOwnApplication::WindowId id) const;
  std::vector<TopmostWindowState> all() const;

 private:
  mutable std::mutex mutex_;
  std::map<SimOwnApplication::WindowId, TopmostWindowState> states_;
};

// A topmost window on the simulated desktop: one of the application's own windows at the level it
// is given, numbered by the window server (a number never given to another window), dragged by
// its background when it is movable that way. Dropping it takes it from screen.
class SimTopmostWindow final : public TopmostWindow {
 public:
  SimTopmostWindow(SimOwnApplication& application, std::shared_ptr<World> world,
                   std::shared_ptr<TopmostWindowRegistry> registry, const Rect& contentRect, std::uint64_t styleMask,
                   BackingStore backing, bool defer);
  ~SimTopmostWindow() override;
  SimTopmostWindow(const SimTopmostWindow&) = delete;
  SimTopmostWindow& operator=(const SimTopmostWindow&) = delete;

  WindowNumber windowNumber() const override { return state_.number; }
  Rect frame() const override;
  void configure(const TopmostWindowConfiguration& configuration) override;
  void setContentView(std::shared_ptr<WindowContent> content, const Rect& frame) override;
  void orderFrontRegardless() override;
  void orderOut() override;

 private:
  double primaryHeight() const;
  void handleInput(const Event& event);
  void publish();

  SimOwnApplication& application_;
  std::shared_ptr<World> world_;
  std::shared_ptr<TopmostWindowRegistry> registry_;
  TopmostWindowState state_;
  // Where the pointer pressed the window's background (bottom-left global), while it drags it.
  std::optional<Point> dragFrom_;
};

}  // namespace lumora::platform::sim
