/*
 * Answers window-list, display and capture queries by reading the simulated world. copyWindowInfo
 * lists the windows in z order, lets selectWindowList choose among them by options and relative
 * window, and turns each chosen index into a row. Titles and window images require the
 * screen-recording permission, and creating a display stream without it counts as a prompt.
 */
#include "platform/sim/sim_window_server.h"

#include "platform/sim/world.h"
#include "platform/window_list.h"

namespace lumora::platform::sim {
namespace {

WindowListRow row(const WorldState& s, const WindowRecord& w) {
  std::optional<std::string> title;
  // Without permission the title is left absent rather than empty.
  if (s.screenRecordingGranted) title = w.spec.title;
  return {w.number,          w.owner, s.processes.at(w.owner).app.name, w.spec.layer, w.spec.alpha, w.spec.frame,
          std::move(title), s.isOnScreen(w)};
}

}  // namespace

std::optional<Array> SimWindowServer::copyWindowInfo(std::uint32_t options, WindowNumber relativeToWindow) {
  return world_->read([&](const WorldState& s) {
    std::vector<WindowListEntry> entries;
    for (WindowNumber n : s.zOrder) {
      const WindowRecord& w = s.windows.at(n);
      // The entries follow zOrder exactly, so each index returned by selectWindowList maps
      // straight back to its window.
      entries.push_back({n, s.isOnScreen(w), w.spec.layer});
    }
    Array rows;
    for (std::size_t i : selectWindowList(entries, options, relativeToWindow)) {
      rows.emplace_back(windowListRow(row(s, s.windows.at(entries[i].number))));
    }
    return rows;
  });
}

std::int32_t SimWindowServer::windowLevelForKey(WindowLevelKey key) { return standardWindowLevel(key); }

std::optional<std::vector<DisplayID>> SimWindowServer::displaysWithRect(const Rect& rect, std::uint32_t maxDisplays) {
  return world_->read([&](const WorldState& s) {
    std::vector<DisplayID> ids;
    for (const auto& d : s.displays) {
      // The loop stops adding at maxDisplays but keeps scanning. A rect spanning two displays with
      // maxDisplays 1 returns only the first in list order, and maxDisplays 0 returns an empty
      // list.
      if (ids.size() < maxDisplays && d.spec.frame.intersects(rect)) ids.push_back(d.spec.id);
    }
    return ids;
  });
}

DisplayID SimWindowServer::mainDisplayID() {
  return world_->read([](const WorldState& s) { return s.primary().spec.id; });
}

Image SimWindowServer::createWindowImage(const Rect&, std::uint32_t, WindowNumber window, std::uint32_t) {
  auto request = world_->read([&](const WorldState& s) -> std::optional<PictureRequest> {
    // The bounds and options are ignored; window 0 or a missing permission gives a null image.
    if (window == 0 || !s.screenRecordingGranted) return std::nullopt;
    return s.pictureOf(window);
  });
  // The picture is made after the read has finished, from the request the read returned.
  return request ? world_->picture(*request) : nullptr;
}

bool SimWindowServer::preflightScreenCaptureAccess() {
  return world_->read([](const WorldState& s) { return s.screenRecordingGranted; });
}

bool SimWindowServer::createDisplayStream(DisplayID, std::size_t, std::size_t) {
  world_->edit([](Transaction& tx) {
    WorldState& s = tx.state();
    // Without permission the call counts a prompt and still answers true.
    if (!s.screenRecordingGranted) ++s.screenRecordingPrompts;
  });
  return true;
}

}  // namespace lumora::platform::sim
