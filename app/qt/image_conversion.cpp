#include "app/qt/image_conversion.h"

#include <cstddef>

namespace lumora::app {

QImage toQImage(const platform::Image& image) {
  if (!image || image->width <= 0 || image->height <= 0) return {};
  const std::size_t expected =
      static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
  if (image->rgba.size() != expected) return {};
  const QImage view(image->rgba.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
  return view.copy();
}

}  // namespace lumora::app
