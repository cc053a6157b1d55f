#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lumora::platform {

// Pixels of a window image, 8-bit RGBA, row-major, top row first.
struct ImageData {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A reference-counted, immutable image (a window capture, an application icon).
using Image = std::shared_ptr<const ImageData>;

}  // namespace lumora::platform
