#include "app/preview/card_geometry.h"

#include <algorithm>
#include <cmath>

namespace lumora::app {

platform::Size cardThumbnailSize(const platform::Rect& windowFrame, double thumbnailWidth, double thumbnailHeight) {
  const double w = windowFrame.size.width;
  const double h = windowFrame.size.height;
  if (!(w > 0 && h > 0)) return {thumbnailWidth, thumbnailHeight};
  const double s = std::min(thumbnailWidth / w, thumbnailHeight / h);
  return {std::max(1.0, std::round(w * s)), std::max(1.0, std::round(h * s))};
}

platform::Size panelSize(const std::vector<WindowInfo>& windows, double thumbnailWidth, double thumbnailHeight) {
  const std::size_t n = windows.size();
  const std::size_t columns = std::clamp<std::size_t>(n, 1, kMaxColumns);
  const std::size_t rows = (n + columns - 1) / columns;
  double maxWidth = n == 0 ? thumbnailWidth : 0;
  double rowsHeight = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    double rowHeight = 0;
    for (std::size_t i = row * columns; i < std::min(n, (row + 1) * columns); ++i) {
      const platform::Size card = cardThumbnailSize(windows[i].frame, thumbnailWidth, thumbnailHeight);
      maxWidth = std::max(maxWidth, card.width);
      rowHeight = std::max(rowHeight, card.height);
    }
    rowsHeight += rowHeight + kCardTitleLine;
  }
  const double width = (maxWidth + kCardGap) * static_cast<double>(columns) + kPanelPadding;
  const double gaps = rows > 0 ? kCardGap * static_cast<double>(rows - 1) : 0;
  return {width, kPanelPadding + rowsHeight + gaps + kPanelChrome};
}

}  // namespace lumora::app
