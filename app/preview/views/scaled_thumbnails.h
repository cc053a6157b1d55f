#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <QImage>

#include "platform/image.h"

namespace lumora::app {

// The cards' scaled images, the last one of each window: a panel shown again, or rebuilt by a
// refresh, finds its cards' images scaled already instead of scaling every capture anew. An entry
// answers only for the very image it was scaled from (the same capture, not an equal one) at the
// same pixel size and density, so a new capture is never hidden behind an older one's scale. It
// holds its source weakly: once the engine lets a capture go, its scale goes at the next keep().
//
// Main thread only.
class ScaledThumbnails {
 public:
  // The scale of `source` kept for the window at `pixels` and `ratio`; null when there is none.
  QImage find(std::uint32_t windowID, const platform::Image& source, QSize pixels, double ratio) const;
  // Keeps `scaled` (its size and device pixel ratio are the key) as the window's scale of `source`,
  // in place of any earlier one; a null image or source keeps nothing.
  void keep(std::uint32_t windowID, const platform::Image& source, QImage scaled);

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const platform::ImageData> source;
    QImage scaled;
  };
  static bool isSource(const Entry& entry, const platform::Image& image);

  std::unordered_map<std::uint32_t, Entry> entries_;
};

}  // namespace lumora::app
