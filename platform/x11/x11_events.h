#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/events.h"
#include "platform/x11/desktop_reader.h"

namespace lumora::platform::x11 {

class X11Session;

// Global monitors from XInput2's raw pointer events on the root window, with the pointer's position
// asked from the server after each (so motion is folded while a position is on its way); the input
// over one of the application's own windows is left out, as the platform leaves out an application's
// own events. Local monitors see the application's own events, which its toolkit hands over with
// deliverLocal. Handlers run on the main executor.
class X11Events final : public Events {
 public:
  explicit X11Events(std::shared_ptr<X11Session> session);
  ~X11Events() override;

  std::shared_ptr<EventMonitorToken> addGlobalMonitor(std::uint64_t mask, std::function<void(const Event&)> handler) override;
  std::shared_ptr<EventMonitorToken> addLocalMonitor(std::uint64_t mask,
                                                     std::function<std::optional<Event>(const Event&)> handler) override;
  void removeMonitor(const std::shared_ptr<EventMonitorToken>& token) override;
  Point mouseLocation() override;
  std::uint64_t modifierFlags() override;

  // The application's own event, from its toolkit on the main thread: through the local monitors in
  // the order they were added; none when one swallowed it.
  std::optional<Event> deliverLocal(const Event& event);
  // Which top-level windows are the application's own (their input is not global).
  void setOwnWindowTest(std::function<bool(std::uint32_t topLevel)> isOwn);

 private:
  struct Monitor;
  struct State;
  static void reported(const std::shared_ptr<State>& state, X11Session& session, const PointerReport& report);

  std::shared_ptr<X11Session> session_;
  std::shared_ptr<State> state_;
};

// X's key-and-button mask as the platform's modifier flags (Alt is ⌥, Super is ⌘).
std::uint64_t modifierFlagsOf(std::uint16_t mask);

}  // namespace lumora::platform::x11
