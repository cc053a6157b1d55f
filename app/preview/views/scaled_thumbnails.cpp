/*
 * Keeps one scaled QImage per window ID. find() hands it back only for the exact capture it was
 * made from, at the same pixel size and device pixel ratio. keep() first drops entries whose
 * capture has been released, then stores the new scale.
 */
#include "app/preview/views/scaled_thumbnails.h"

#include <utility>

namespace lumora::app {

// The weak reference keeps the image's control block, so no later image can share its identity.
bool ScaledThumbnails::isSource(const Entry& entry, const platform::Image& image) {
  // The two owner_before calls are both false only when the weak and shared pointers share one
  // control block; the expiry check stops a released capture from matching.
  return !entry.source.expired() && !entry.source.owner_before(image) && !image.owner_before(entry.source);
}

QImage ScaledThumbnails::find(std::uint32_t windowID, const platform::Image& source, QSize pixels, double ratio) const {
  if (!source) return {};
  const auto entry = entries_.find(windowID);
  if (entry == entries_.end() || !isSource(entry->second, source)) return {};
  const QImage& scaled = entry->second.scaled;
  // Both the size and the ratio must match exactly; a scale made for 1.0 never serves a 2.0
  // request.
  if (scaled.size() != pixels || scaled.devicePixelRatio() != ratio) return {};
  return scaled;
}

void ScaledThumbnails::keep(std::uint32_t windowID, const platform::Image& source, QImage scaled) {
  if (!source || scaled.isNull()) return;
  // Pruning happens only here, so released captures linger until the next keep().
  std::erase_if(entries_, [](const auto& entry) { return entry.second.source.expired(); });
  entries_[windowID] = Entry{source, std::move(scaled)};
}

}  // namespace lumora::app
