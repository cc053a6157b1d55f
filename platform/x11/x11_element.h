#pragma once

#include <cstdint>

#include "platform/accessibility.h"
#include "platform/element.h"

namespace lumora::platform::x11 {

// What an accessibility element of the X session names. X has no accessibility tree of windows, so
// the backend makes one up: an application element per application, a window element per client
// window (its id the X window id), the title-bar buttons the window manager allows, and the dock's
// list of buttons. Elements are not stored: each call resolves the key against the model, so an
// element outlives what it names and then answers "invalid element", as on the platform.
enum class ElementKind : std::uint8_t {
  systemWide,
  application,
  window,  // id: the X window
  closeButton,  // id: the X window whose button it is
  minimizeButton,
  zoomButton,
  dockList,  // pid: the dock's application
  dockItem,  // pid: the dock's application; id: the button's application << 32 | its ordinal
};

struct ElementKey {
  Pid pid = 0;
  ElementKind kind = ElementKind::systemWide;
  std::uint64_t id = 0;
  friend bool operator==(const ElementKey&, const ElementKey&) = default;
  friend auto operator<=>(const ElementKey&, const ElementKey&) = default;
};

inline ElementKey applicationKey(Pid pid) { return {pid, ElementKind::application, 0}; }
inline ElementKey windowKey(Pid pid, std::uint32_t window) { return {pid, ElementKind::window, window}; }
inline std::uint64_t dockItemId(Pid application, std::uint32_t ordinal) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(application)) << 32) | ordinal;
}

Element makeElement(ElementKey key);
// The key of an element of this backend; none for a null element or another backend's.
const ElementKey* keyOf(const Element& element);

}  // namespace lumora::platform::x11
