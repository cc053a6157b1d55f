#pragma once

#include <vector>

#include "app/model/window_info.h"
#include "platform/geometry.h"

namespace lumora::app {

// The geometry the panel's layout and the controller's sizing share: 12 points of padding and
// gaps, a 17-point title line under each card row (a 4-point gap and one line of 11-point text)
// and 40 points of header and padding.
inline constexpr double kPanelPadding = 12;
inline constexpr double kCardGap = 12;
inline constexpr double kCardTitleLine = 17;
inline constexpr double kPanelChrome = 40;
inline constexpr int kMaxColumns = 4;

// The card's image area: the window's aspect ratio fitted into W × H (rounded half away from
// zero, at least 1 × 1); W × H for a window without area.
platform::Size cardThumbnailSize(const platform::Rect& windowFrame, double thumbnailWidth, double thumbnailHeight);

// Where the cards go: up to four columns as wide as the widest card, rows as tall as their tallest
// card plus the title line, each card centred in its cell.
struct CardGrid {
  struct Card {
    // x from the panel's left edge, y from the grid's top.
    platform::Point origin;
    platform::Size size;
  };
  std::vector<Card> cards;  // in display order
  platform::Size panelSize;  // the panel's content size
};
CardGrid cardGrid(const std::vector<platform::Rect>& windowFrames, double thumbnailWidth, double thumbnailHeight);

// The panel's content size for the windows in display order (n ≥ 1).
platform::Size panelSize(const std::vector<WindowInfo>& windows, double thumbnailWidth, double thumbnailHeight);

}  // namespace lumora::app
