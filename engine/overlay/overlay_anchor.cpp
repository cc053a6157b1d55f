/*
 * Turns an overlay anchor into a window frame on a screen rectangle by visiting its placement
 * variant, and gives the anchor cases and the visibilities their names. Coordinates run with y
 * upwards, so top alignment measures down from maxY.
 */
#include "engine/overlay/overlay_anchor.h"

namespace vitrail {

namespace platform = lumora::platform;

namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// Leading pads in from minX, and trailing puts the right edge padding in from maxX; centre ignores
// padding. For a 1000-wide screen at x 100 with 200-wide content and padding 16: leading gives
// 116, trailing gives 1100 − 200 − 16 = 884.
double alignedX(const OverlayAnchor::Aligned& a, double w, const platform::Rect& s) {
  switch (a.horizontal) {
    case OverlayAnchor::Horizontal::leading:
      return s.minX() + a.padding;
    case OverlayAnchor::Horizontal::trailing:
      return s.maxX() - w - a.padding;
    case OverlayAnchor::Horizontal::center:
      break;
  }
  return s.midX() - w / 2;
}

double alignedY(const OverlayAnchor::Aligned& a, double h, const platform::Rect& s) {
  switch (a.vertical) {
    case OverlayAnchor::Vertical::top:
      return s.maxY() - h - a.padding;
    case OverlayAnchor::Vertical::bottom:
      return s.minY() + a.padding;
    case OverlayAnchor::Vertical::center:
      break;
  }
  return s.midY() - h / 2;
}

}  // namespace

platform::Rect OverlayAnchor::frame(platform::Size size, const platform::Rect& s) const {
  const double w = size.width;
  const double h = size.height;
  return std::visit(
      Overloaded{
          [&](const AboveCenter& a) { return platform::Rect{{s.midX() - w / 2, s.midY() + a.offset - h / 2}, size}; },
          [&](const Origin& o) { return platform::Rect{{s.minX() + o.x, s.minY() + o.y}, size}; },
          [&](const Aligned& a) { return platform::Rect{{alignedX(a, w, s), alignedY(a, h, s)}, size}; },
          [&](const Frame& f) { return f.rect; },
          [&](const Center&) { return platform::Rect{{s.midX() - w / 2, s.midY() - h / 2}, size}; },
      },
      placement);
}

std::string_view OverlayAnchor::caseName() const {
  // Indexed by the variant's alternative index, so the order must stay AboveCenter, Origin,
  // Aligned, Frame, Center.
  static constexpr std::string_view kNames[] = {"aboveCenter", "origin", "aligned", "frame", "center"};
  return kNames[placement.index()];
}

std::string_view name(OverlayVisibility visibility) {
  switch (visibility) {
    case OverlayVisibility::always:
      return "always";
    case OverlayVisibility::lockScreenOnly:
      return "lockScreenOnly";
    case OverlayVisibility::unlockedOnly:
      return "unlockedOnly";
  }
  return "always";
}

}  // namespace vitrail
