/*
 * Turns window actions into client messages on the root window for the window manager to carry
 * out. Every action goes through send, which fills a 32-bit-format client message with up to five
 * data words, sends it with the substructure redirect and notify masks and flushes at once.
 * Timestamps are taken from the lastInputTime_ callback on each call, and activate switches the
 * desktop first when one is given.
 */
#include "platform/x11/window_actions.h"

namespace lumora::platform::x11 {
namespace {

// EWMH's source indication: a pager or taskbar acting for the user.
constexpr std::uint32_t kSourcePager = 2;
// Values from the standards these messages follow: the _NET_WM_STATE actions, ICCCM's IconicState
// and X's NorthWest gravity.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
constexpr std::uint32_t kIconicState = 3;
constexpr std::uint32_t kNorthWestGravity = 1;

}  // namespace

void WindowActions::send(WindowId window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2,
                         std::uint32_t d3, std::uint32_t d4) {
  // Zero-initialised, so the sequence number, padding and unused data words go out as zero. EWMH
  // messages reach the window manager by being sent to the root with these two masks; the event's
  // window field names the window acted on.
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  event.data.data32[0] = d0;
  event.data.data32[1] = d1;
  event.data.data32[2] = d2;
  event.data.data32[3] = d3;
  event.data.data32[4] = d4;
  xcb_send_event(x_.raw(), 0, x_.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(x_.raw());
}

void WindowActions::activate(WindowId window, std::optional<std::uint32_t> desktop, WindowId currentlyActive) {
  if (desktop) switchDesktop(*desktop);
  send(window, x_.atoms()._NET_ACTIVE_WINDOW, kSourcePager, lastInputTime_(), currentlyActive);
}

void WindowActions::close(WindowId window) { send(window, x_.atoms()._NET_CLOSE_WINDOW, lastInputTime_(), kSourcePager); }

void WindowActions::minimize(WindowId window) { send(window, x_.atoms().WM_CHANGE_STATE, kIconicState); }

void WindowActions::setState(WindowId window, bool add, xcb_atom_t first, xcb_atom_t second) {
  send(window, x_.atoms()._NET_WM_STATE, add ? kStateAdd : kStateRemove, first, second, kSourcePager);
}

void WindowActions::setFullscreen(WindowId window, bool fullscreen) {
  setState(window, fullscreen, x_.atoms()._NET_WM_STATE_FULLSCREEN, XCB_ATOM_NONE);
}

void WindowActions::setMaximized(WindowId window, bool maximized) {
  setState(window, maximized, x_.atoms()._NET_WM_STATE_MAXIMIZED_VERT, x_.atoms()._NET_WM_STATE_MAXIMIZED_HORZ);
}

void WindowActions::moveResize(WindowId window, std::optional<std::pair<std::int32_t, std::int32_t>> frameOrigin,
                               std::optional<std::pair<std::int32_t, std::int32_t>> clientSize) {
  // Gravity sits in the low byte, the source in bits 12 and 13, and bits 8 to 11 mark x, y, width
  // and height as present. With both pairs the flags are 0x2F01, with only an origin 0x2301.
  // Negative coordinates travel as two's-complement bits, and sizes below 1 are raised to 1.
  std::uint32_t flags = kNorthWestGravity | (kSourcePager << 12);
  if (frameOrigin) flags |= (1u << 8) | (1u << 9);
  if (clientSize) flags |= (1u << 10) | (1u << 11);
  const auto word = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  send(window, x_.atoms()._NET_MOVERESIZE_WINDOW, flags, frameOrigin ? word(frameOrigin->first) : 0,
       frameOrigin ? word(frameOrigin->second) : 0, clientSize ? word(std::max(clientSize->first, 1)) : 0,
       clientSize ? word(std::max(clientSize->second, 1)) : 0);
}

void WindowActions::switchDesktop(std::uint32_t desktop) {
  send(x_.root(), x_.atoms()._NET_CURRENT_DESKTOP, desktop, lastInputTime_());
}

}  // namespace lumora::platform::x11
