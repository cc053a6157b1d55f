/*
 * Maps a client window's type to a layer constant: ordinary kinds get 0 and desktop windows get
 * the platform's standard desktop level. windowLevel then lifts windows marked above to at least
 * the floating level, so a dock marked above stays at 20 rather than dropping to 3.
 */
#include "platform/x11/window_levels.h"

#include <algorithm>

#include "platform/window_list.h"

namespace lumora::platform::x11 {
namespace {

constexpr std::int32_t kFloatingLevel = 3;
constexpr std::int32_t kDockLevel = 20;
constexpr std::int32_t kNotificationLevel = 23;
constexpr std::int32_t kMenuLevel = 101;

}  // namespace

std::int32_t windowLayer(const ClientWindow& w) {
  switch (w.type) {
    case WindowType::utility:
    case WindowType::toolbar: return kFloatingLevel;
    case WindowType::dock: return kDockLevel;
    case WindowType::notification: return kNotificationLevel;
    case WindowType::menu: return kMenuLevel;
    case WindowType::desktop: return standardWindowLevel(WindowLevelKey::desktop);
    case WindowType::normal:
    case WindowType::dialog:
    case WindowType::splash:
    case WindowType::other: return 0;
  }
  return 0;
}

std::int32_t windowLevel(const ClientWindow& w) {
  const std::int32_t layer = windowLayer(w);
  return w.states.above ? std::max(layer, kFloatingLevel) : layer;
}

}  // namespace lumora::platform::x11
