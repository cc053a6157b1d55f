/*
 * Lays out the preview cards. Each window's frame is scaled to a thumbnail, and the cards fill
 * rows of up to kMaxColumns equal-width columns, from which the panel's content size follows.
 * panelSize runs the same cardGrid on the frames alone, so the controller's sizing matches the
 * view's layout.
 */
#include "app/preview/card_geometry.h"

#include <algorithm>
#include <cmath>

namespace lumora::app {

platform::Size cardThumbnailSize(const platform::Rect& windowFrame, double thumbnailWidth, double thumbnailHeight) {
  const double w = windowFrame.size.width;
  const double h = windowFrame.size.height;
  // The negated test also sends NaN sizes to the full W × H.
  if (!(w > 0 && h > 0)) return {thumbnailWidth, thumbnailHeight};
  // One scale for both axes keeps the aspect ratio: a 600 × 400 frame fitted into 200 × 150 uses
  // min(0.333, 0.375) and becomes 200 × 133 after rounding.
  const double s = std::min(thumbnailWidth / w, thumbnailHeight / h);
  return {std::max(1.0, std::round(w * s)), std::max(1.0, std::round(h * s))};
}

CardGrid cardGrid(const std::vector<platform::Rect>& windowFrames, double thumbnailWidth, double thumbnailHeight) {
  const std::size_t n = windowFrames.size();
  // Five windows give 4 columns and 2 rows; no windows give 1 column and 0 rows.
  const std::size_t columns = std::clamp<std::size_t>(n, 1, kMaxColumns);
  const std::size_t rows = (n + columns - 1) / columns;
  CardGrid grid;
  // With no windows the single column is still one thumbnail wide, so the panel keeps a width.
  double columnWidth = n == 0 ? thumbnailWidth : 0;
  for (const platform::Rect& frame : windowFrames) {
    const platform::Size size = cardThumbnailSize(frame, thumbnailWidth, thumbnailHeight);
    columnWidth = std::max(columnWidth, size.width);
    grid.cards.push_back({{}, size});
  }
  double rowTop = 0;
  for (std::size_t rowStart = 0; rowStart < n; rowStart += columns) {
    const std::size_t rowEnd = std::min(n, rowStart + columns);
    double rowHeight = 0;
    for (std::size_t i = rowStart; i < rowEnd; ++i) rowHeight = std::max(rowHeight, grid.cards[i].size.height);
    for (std::size_t i = rowStart; i < rowEnd; ++i) {
      CardGrid::Card& card = grid.cards[i];
      const double column = static_cast<double>(i - rowStart);
      card.origin = {kPanelPadding + column * (columnWidth + kCardGap) + (columnWidth - card.size.width) / 2,
                     rowTop + (rowHeight - card.size.height) / 2};
    }
    rowTop += rowHeight + kCardTitleLine + kCardGap;
  }
  const double rowsHeight = rows > 0 ? rowTop - kCardGap : 0;
  // Cards start at kPanelPadding and each column adds its width plus one gap, so the last gap is
  // the right margin: one 200-wide card gives 12 + 200 + 12 = 224.
  grid.panelSize = {(columnWidth + kCardGap) * static_cast<double>(columns) + kPanelPadding,
                    kPanelPadding + rowsHeight + kPanelChrome};
  return grid;
}

platform::Size panelSize(const std::vector<WindowInfo>& windows, double thumbnailWidth, double thumbnailHeight) {
  std::vector<platform::Rect> frames;
  frames.reserve(windows.size());
  for (const WindowInfo& window : windows) frames.push_back(window.frame);
  return cardGrid(frames, thumbnailWidth, thumbnailHeight).panelSize;
}

}  // namespace lumora::app
