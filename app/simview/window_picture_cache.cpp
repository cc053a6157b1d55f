/*
 * Keeps one rendered picture per window number and renders again only when the window's size or
 * title differs from the stored entry; keepOnly drops the entries of windows no longer listed.
 */
#include "app/simview/window_picture_cache.h"

#include <algorithm>

#include "app/qt/image_conversion.h"
#include "platform/sim/window_picture.h"

namespace lumora::app {

const QImage& WindowPictureCache::picture(const platform::sim::WindowState& window) {
  const platform::sim::WindowSpec& spec = window.spec;
  // operator[] adds an empty entry for a new window, and its null picture forces the first render.
  Entry& entry = entries_[window.number];
  if (entry.picture.isNull() || entry.size != spec.frame.size || entry.title != spec.title) {
    entry = {spec.frame.size, spec.title,
             toQImage(platform::sim::renderWindow(window.number, spec.frame.size, spec.title, false))};
  }
  return entry.picture;
}

void WindowPictureCache::keepOnly(const std::vector<platform::WindowNumber>& windows) {
  std::erase_if(entries_, [&](const auto& entry) {
    return std::find(windows.begin(), windows.end(), entry.first) == windows.end();
  });
}

}  // namespace lumora::app
