#pragma once

#include <optional>

#include <QEvent>
#include <QMouseEvent>
#include <QRectF>

namespace lumora::app {

// The hover state a pointer event gives a widget that counts only `region` of itself as its own
// (the rest holds what it paints beyond its frame): moving tells whether the pointer is in the
// region, leaving ends the hover; other events tell nothing. Entering alone does not hover: the
// toolkit also sends an enter to a widget that appears under a resting pointer (cards rebuilt by a
// refresh), and those show no hover until the pointer moves; a pointer that moves in sends both.
inline std::optional<bool> hoverInRegion(const QEvent& event, const QRectF& region) {
  switch (event.type()) {
    case QEvent::MouseMove: return region.contains(static_cast<const QMouseEvent&>(event).position());
    case QEvent::Leave: return false;
    default: return std::nullopt;
  }
}

}  // namespace lumora::app
