#pragma once

#include <optional>

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QRectF>

namespace lumora::app {

// The hover state a pointer event gives a widget that counts only `region` of itself as its own
// (the rest holds what it paints beyond its frame): entering or moving tells whether the pointer
// is in the region, leaving ends the hover; other events tell nothing.
inline std::optional<bool> hoverInRegion(const QEvent& event, const QRectF& region) {
  switch (event.type()) {
    case QEvent::Enter: return region.contains(static_cast<const QEnterEvent&>(event).position());
    case QEvent::MouseMove: return region.contains(static_cast<const QMouseEvent&>(event).position());
    case QEvent::Leave: return false;
    default: return std::nullopt;
  }
}

}  // namespace lumora::app
