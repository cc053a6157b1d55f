#include "platform/sim/sim_window_server.h"

#include <algorithm>
#include <limits>

#include "platform/sim/world.h"

namespace lumora::platform::sim {
namespace {

Dictionary row(const WorldState& s, const WindowRecord& w) {
  const ProcessRecord& owner = s.processes.at(w.owner);
  const Rect& f = w.spec.frame;
  Dictionary d{
      {cgkey::kWindowNumber, Value(w.number)},
      {cgkey::kWindowOwnerPID, Value(w.owner)},
      {cgkey::kWindowOwnerName, Value(owner.app.name)},
      {cgkey::kWindowLayer, Value(w.spec.layer)},
      {cgkey::kWindowAlpha, Value(w.spec.alpha)},
      {cgkey::kWindowBounds, Value(Dictionary{{"X", Value(f.minX())},
                                              {"Y", Value(f.minY())},
                                              {"Width", Value(f.size.width)},
                                              {"Height", Value(f.size.height)}})},
  };
  if (s.screenRecordingGranted) d.emplace(cgkey::kWindowName, Value(w.spec.title));
  if (s.isOnScreen(w)) d.emplace(cgkey::kWindowIsOnscreen, Value(true));
  return d;
}

// The windows an option set selects, front to back.
std::vector<const WindowRecord*> select(const WorldState& s, std::uint32_t options, WindowNumber relativeTo) {
  using namespace cglist;
  const bool above = options & kOptionOnScreenAboveWindow;
  const bool below = options & kOptionOnScreenBelowWindow;
  const bool including = options & kOptionIncludingWindow;
  const bool onScreenOnly = (options & kOptionOnScreenOnly) || above || below;
  const auto relative = std::find(s.zOrder.begin(), s.zOrder.end(), relativeTo);
  const bool relativeKnown = relative != s.zOrder.end();

  std::vector<const WindowRecord*> result;
  for (auto it = s.zOrder.begin(); it != s.zOrder.end(); ++it) {
    const WindowRecord& w = s.windows.at(*it);
    if ((options & kExcludeDesktopElements) && w.spec.layer < 0) continue;
    if (it == relative) {
      if (including) result.push_back(&w);
      continue;
    }
    if (including && !above && !below) continue;  // the one window alone
    if ((above || below) && relativeKnown) {
      const bool isAbove = it < relative;
      if ((isAbove && !above) || (!isAbove && !below)) continue;
    }
    if (onScreenOnly && !s.isOnScreen(w)) continue;
    result.push_back(&w);
  }
  return result;
}

}  // namespace

std::optional<Array> SimWindowServer::copyWindowInfo(std::uint32_t options, WindowNumber relativeToWindow) {
  return world_->read([&](const WorldState& s) {
    Array rows;
    for (const WindowRecord* w : select(s, options, relativeToWindow)) rows.emplace_back(row(s, *w));
    return rows;
  });
}

std::int32_t SimWindowServer::windowLevelForKey(WindowLevelKey key) {
  constexpr std::int32_t kBase = std::numeric_limits<std::int32_t>::min();
  switch (key) {
    case WindowLevelKey::base: return kBase;
    case WindowLevelKey::minimum: return kBase + 1;
    case WindowLevelKey::desktop: return kBase + 21;
    case WindowLevelKey::backstopMenu: return -20;
    case WindowLevelKey::normal: return 0;
    case WindowLevelKey::floating: return 3;
  }
  return 0;
}

std::optional<std::vector<DisplayID>> SimWindowServer::displaysWithRect(const Rect& rect, std::uint32_t maxDisplays) {
  return world_->read([&](const WorldState& s) {
    std::vector<DisplayID> ids;
    for (const auto& d : s.displays) {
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
    if (window == 0 || !s.screenRecordingGranted) return std::nullopt;
    return s.pictureOf(window);
  });
  return request ? render(*request) : nullptr;
}

bool SimWindowServer::preflightScreenCaptureAccess() {
  return world_->read([](const WorldState& s) { return s.screenRecordingGranted; });
}

bool SimWindowServer::createDisplayStream(DisplayID, std::size_t, std::size_t) {
  world_->edit([](Transaction& tx) {
    WorldState& s = tx.state();
    if (!s.screenRecordingGranted) ++s.screenRecordingPrompts;
  });
  return true;
}

}  // namespace lumora::platform::sim
