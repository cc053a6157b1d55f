#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/badges/dock_badge_store.h"
#include "engine/model/captured_window.h"
#include "engine/model/identifiers.h"
#include "engine/repository/window_repository.h"
#include "runtime/subject.h"

namespace vitrail {

// The windows and Dock badge of one application, as a user interface shows them. The values are
// read live from the window store and the badge store; the two version counters tell a view when
// to read them again. The facade makes one per process on request and bumps its counters on the
// main thread whenever the process's windows or badge change.
//
// Badge changes increment both counters: `windowVersion` because a view of the whole application
// shows its badge too, and `badgeVersion` so that a view that shows only the badge follows badge
// changes without re-reading the windows on every window event.
//
// Main thread: made, bumped and read there. The stores it reads are thread-safe.
class AppWindowState {
 public:
  // Runs a change "inside an animation": a view that animates its updates wraps the change in its
  // transition; the change must run exactly once, before the call returns.
  using Animation = std::function<void(const std::function<void()>& change)>;

  struct Versions {
    std::size_t windowVersion = 0;
    std::size_t badgeVersion = 0;
    friend bool operator==(const Versions&, const Versions&) = default;
  };

  // The animation a new state starts with: it runs the change as it is.
  static Animation defaultAnimation();

  AppWindowState(Pid pid, std::shared_ptr<const WindowRepository> repository,
                 std::shared_ptr<const DockBadgeStore> badgeStore);
  AppWindowState(const AppWindowState&) = delete;
  AppWindowState& operator=(const AppWindowState&) = delete;

  Pid pid() const { return pid_; }
  const WindowRepository& repository() const { return *repository_; }
  const DockBadgeStore& badgeStore() const { return *badgeStore_; }

  std::size_t windowVersion() const { return versions_.windowVersion; }
  std::size_t badgeVersion() const { return versions_.badgeVersion; }
  // Sent with the new counters after each bump, from inside the animation.
  lumora::runtime::Subject<Versions>& changes() { return changes_; }

  const std::optional<Animation>& animation() const { return animation_; }
  // None: bumps change the counters directly.
  void setAnimation(std::optional<Animation> animation) { animation_ = std::move(animation); }

  // The process's windows or badge changed.
  void bumpWindowVersion();
  // The process's badge changed.
  void bumpBadgeVersion();

  // The process's stored windows, most recently interacted with first.
  std::vector<CapturedWindow> windows() const;
  std::size_t count() const;
  bool hasWindows() const { return count() > 0; }
  // At least one window, and every one of them minimized.
  bool allMinimized() const;
  // At least one window, and every one of them hidden with its application.
  bool allHidden() const;
  bool isMinimized() const { return allMinimized(); }
  bool isHidden() const { return allHidden(); }
  // Windows neither minimized nor hidden.
  std::size_t visibleCount() const;

  std::optional<std::string> badgeLabel() const;
  bool hasBadge() const { return badgeLabel().has_value(); }
  // The badge as a number, when it reads as a decimal integer.
  std::optional<std::int64_t> badgeCount() const;

  // A decimal integer with an optional sign ("3", "-2", "+7"); none for anything else ("3.5",
  // "new", "", " 3") and for numbers that do not fit.
  static std::optional<std::int64_t> parseBadgeCount(std::string_view label);

 private:
  void change(const std::function<void()>& increment);

  const Pid pid_;
  const std::shared_ptr<const WindowRepository> repository_;
  const std::shared_ptr<const DockBadgeStore> badgeStore_;
  Versions versions_;
  std::optional<Animation> animation_ = defaultAnimation();
  lumora::runtime::Subject<Versions> changes_;
};

// Records ordered by their last interaction, most recent first; records with equal times keep
// their order.
std::vector<CapturedWindow> mostRecentFirst(std::vector<CapturedWindow> windows);

}  // namespace vitrail
