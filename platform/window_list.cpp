/*
 * Turns plain window data into the window server's answers: which entries an option set selects
 * from a front-to-back list, the dictionary for one row, and the number for each standard level
 * key. The functions share no state.
 */
#include "platform/window_list.h"

#include <algorithm>
#include <limits>

namespace lumora::platform {

std::vector<std::size_t> selectWindowList(const std::vector<WindowListEntry>& frontToBack, std::uint32_t options,
                                          WindowNumber relativeTo) {
  using namespace cglist;
  const bool above = options & kOptionOnScreenAboveWindow;
  const bool below = options & kOptionOnScreenBelowWindow;
  const bool including = options & kOptionIncludingWindow;
  // Asking for windows above or below implies on-screen windows only.
  const bool onScreenOnly = (options & kOptionOnScreenOnly) || above || below;
  // The relative window is found by number; when no entry has it, `relativeKnown` is false.
  const auto relative = std::find_if(frontToBack.begin(), frontToBack.end(),
                                     [&](const WindowListEntry& e) { return e.number == relativeTo; });
  const bool relativeKnown = relative != frontToBack.end();

  std::vector<std::size_t> result;
  for (auto it = frontToBack.begin(); it != frontToBack.end(); ++it) {
    // Desktop exclusion comes first, so it drops even the relative window when its layer is
    // negative.
    if ((options & kExcludeDesktopElements) && it->layer < 0) continue;
    const auto position = static_cast<std::size_t>(it - frontToBack.begin());
    // The relative window appears only with kOptionIncludingWindow and skips the on-screen test.
    if (it == relative) {
      if (including) result.push_back(position);
      continue;
    }
    // With no relative window in the list this returns nothing.
    if (including && !above && !below) continue;  // the one window alone
    // With an unknown relative window the above/below split is skipped and every on-screen window
    // passes. Example: list [A, B, C], relative B, above only → A if on screen; above | below |
    // including → on-screen A and C plus B.
    if ((above || below) && relativeKnown) {
      // Earlier in the list means in front.
      const bool isAbove = it < relative;
      if ((isAbove && !above) || (!isAbove && !below)) continue;
    }
    if (onScreenOnly && !it->isOnScreen) continue;
    result.push_back(position);
  }
  return result;
}

Dictionary windowListRow(const WindowListRow& row) {
  const Rect& f = row.bounds;
  Dictionary d{
      {cgkey::kWindowNumber, Value(row.number)},
      {cgkey::kWindowOwnerPID, Value(row.ownerPID)},
      {cgkey::kWindowOwnerName, Value(row.ownerName)},
      {cgkey::kWindowLayer, Value(row.layer)},
      {cgkey::kWindowAlpha, Value(row.alpha)},
      {cgkey::kWindowBounds, Value(Dictionary{{"X", Value(f.minX())},
                                              {"Y", Value(f.minY())},
                                              {"Width", Value(f.size.width)},
                                              {"Height", Value(f.size.height)}})},
  };
  // The title and on-screen keys appear only when set, so readers see them absent rather than
  // false.
  if (row.title) d.emplace(cgkey::kWindowName, Value(*row.title));
  if (row.isOnScreen) d.emplace(cgkey::kWindowIsOnscreen, Value(true));
  return d;
}

std::int32_t standardWindowLevel(WindowLevelKey key) {
  // Base and the next two levels are offsets from the int32 minimum; the rest are fixed.
  constexpr std::int32_t kBase = std::numeric_limits<std::int32_t>::min();
  switch (key) {
    case WindowLevelKey::base: return kBase;
    case WindowLevelKey::minimum: return kBase + 1;
    case WindowLevelKey::desktop: return kBase + 21;
    case WindowLevelKey::backstopMenu: return -20;
    case WindowLevelKey::normal: return 0;
    case WindowLevelKey::floating: return 3;
  }
  // Reached only for a key value outside the enumerators.
  return 0;
}

}  // namespace lumora::platform
