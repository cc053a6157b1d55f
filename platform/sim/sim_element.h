#pragma once

#include <cstdint>
#include <functional>

#include "platform/accessibility.h"
#include "platform/element.h"

namespace lumora::platform::sim {

// What an accessibility element of the simulated desktop names. Elements are not stored: each
// call resolves the key against the world, so an element outlives what it names and then answers
// "invalid element", as on the real platform.
enum class ElementKind : std::uint8_t {
  systemWide,
  application,
  window,        // id: the window's element number (what a remote token names)
  closeButton,   // id: the element number of the button's window
  minimizeButton,
  zoomButton,
  dockList,
  dockItem,      // id: see DockItemId
  stageButton,   // id: the strip position
};

struct ElementKey {
  Pid pid = 0;
  ElementKind kind = ElementKind::systemWide;
  std::uint64_t id = 0;
  friend bool operator==(const ElementKey&, const ElementKey&) = default;
  friend auto operator<=>(const ElementKey&, const ElementKey&) = default;
};

class SimElement final : public ElementHandle {
 public:
  explicit SimElement(ElementKey key) : key_(key) {}
  const ElementKey& key() const { return key_; }
  bool equals(const ElementHandle& other) const override;
  std::size_t hash() const override;

 private:
  ElementKey key_;
};

Element makeElement(ElementKey key);
// The key of an element of this desktop; none for a null element or another backend's.
const ElementKey* keyOf(const Element& element);

}  // namespace lumora::platform::sim
