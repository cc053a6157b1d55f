#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/events.h"
#include "platform/geometry.h"

namespace lumora::platform::sim {

enum class MouseButton { left, right };

// One scroll-wheel or trackpad event as the hardware produces it.
struct ScrollInput {
  double deltaX = 0;
  double deltaY = 0;
  bool precise = true;  // trackpad (precise deltas) rather than a classic wheel
  ScrollPhase phase = ScrollPhase::none;
  ScrollPhase momentumPhase = ScrollPhase::none;
};

// The pointer, the modifier keys and the event monitors of the application.
//
// Input is injected through the methods below. Like the real system, an event goes to the
// application's LOCAL monitors when the pointer is over one of the application's own windows and to
// its GLOBAL monitors otherwise (global monitors never see the application's own events). Delivery
// is posted to the main executor of the runtime current at injection time; a monitor removed before
// its turn comes is not called, even for events posted earlier. Local monitors run in registration
// order, each receiving what the previous one returned; one that returns none swallows the event.
//
// A monitor stays installed until `removeMonitor`; dropping the token does not remove it.
// Thread-safe; handlers run without any lock held.
//
// The rest of the system (the Dock, say) sees the input too, through the system observer: every
// injected event, after the application's monitors had their turn with it.
class SimEvents final : public Events {
 public:
  SimEvents();
  ~SimEvents() override;
  SimEvents(const SimEvents&) = delete;
  SimEvents& operator=(const SimEvents&) = delete;

  std::shared_ptr<EventMonitorToken> addGlobalMonitor(std::uint64_t mask,
                                                      std::function<void(const Event&)> handler) override;
  std::shared_ptr<EventMonitorToken> addLocalMonitor(
      std::uint64_t mask, std::function<std::optional<Event>(const Event&)> handler) override;
  void removeMonitor(const std::shared_ptr<EventMonitorToken>& token) override;
  Point mouseLocation() override;
  std::uint64_t modifierFlags() override;

  // --- The machine around the application ---

  // Frames of the application's own windows in bottom-left global coordinates, asked at each event
  // to decide between local and global delivery. Unset means the application shows no window.
  void setOwnWindowFrames(std::function<std::vector<Rect>()> frames);
  // While set, global monitors are refused (as without the accessibility permission).
  void setGlobalMonitorsRefused(bool refused);
  std::size_t installedMonitorCount();
  // Called on the main executor with every injected event, in bottom-left global coordinates,
  // and whether it went to one of the application's own windows (then nothing else is under the
  // pointer for it). It runs after the application's monitors saw the event, so a monitor reads
  // the machine as it was before the system reacted. Unset: nobody else sees the input.
  using SystemObserver = std::function<void(const Event& event, bool toOwnWindow)>;
  void setSystemObserver(SystemObserver observer);

  // --- Input ---

  void movePointer(Point bottomLeft);
  // The same in top-left global coordinates: y' = primaryScreenHeight - y.
  void movePointerTopLeft(Point topLeft, double primaryScreenHeight);
  // Pressing or releasing modifier keys; a change reports a flags-changed event.
  void setModifierFlags(std::uint64_t flags);
  // Presses at the pointer with exactly these modifiers held (changing them first if needed).
  void mouseDown(MouseButton button, std::uint64_t modifiers = 0);
  void mouseUp(MouseButton button);
  // Modifiers pressed, the button pressed and released, the modifiers released.
  void click(MouseButton button, std::uint64_t modifiers = 0);
  void scroll(const ScrollInput& input);

 private:
  struct Registry;
  void setButtonDown(MouseButton button, bool down);
  void deliver(Event event);

  std::shared_ptr<Registry> registry_;
};

}  // namespace lumora::platform::sim
