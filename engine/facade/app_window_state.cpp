/*
 * Implements AppWindowState. Each bump goes through change(), which puts the increment and the
 * send on changes_ into one closure. If an animation is set and non-empty, the closure is handed
 * to it; otherwise it runs directly. Either way, subscribers receive counters that are already
 * incremented. The window queries read the repository's cache for pid_ again on every call, and
 * the badge queries read the badge store, so this object caches no window or badge data.
 * parseBadgeCount turns a badge label into a number, and mostRecentFirst orders the windows that
 * windows() returns.
 */
#include "engine/facade/app_window_state.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vitrail {

AppWindowState::Animation AppWindowState::defaultAnimation() {
  // Runs the change at once and only once, which meets the Animation contract without any
  // transition.
  return [](const std::function<void()>& change) { change(); };
}

AppWindowState::AppWindowState(Pid pid, std::shared_ptr<const WindowRepository> repository,
                               std::shared_ptr<const DockBadgeStore> badgeStore)
    : pid_(pid), repository_(std::move(repository)), badgeStore_(std::move(badgeStore)) {}

void AppWindowState::bumpWindowVersion() {
  change([this] { ++versions_.windowVersion; });
}

void AppWindowState::bumpBadgeVersion() {
  change([this] {
    ++versions_.windowVersion;
    ++versions_.badgeVersion;
  });
}

void AppWindowState::change(const std::function<void()>& increment) {
  // The increment and the send form one closure so that an animation wraps both, and the
  // subscriber runs inside the transition with the new counters.
  const auto notify = [this, &increment] {
    increment();
    changes_.send(versions_);
  };
  // An empty function counts as no animation rather than swallowing the change.
  if (animation_ && *animation_) {
    (*animation_)(notify);
  } else {
    notify();
  }
}

std::vector<CapturedWindow> AppWindowState::windows() const { return mostRecentFirst(repository_->readCache(pid_)); }

std::size_t AppWindowState::count() const { return repository_->readCache(pid_).size(); }

bool AppWindowState::allMinimized() const {
  const auto stored = repository_->readCache(pid_);
  // Without the empty check, all_of would be true for no windows, and an application with no
  // windows would count as minimized.
  return !stored.empty() && std::all_of(stored.begin(), stored.end(), [](const auto& w) { return w.isMinimized(); });
}

bool AppWindowState::allHidden() const {
  const auto stored = repository_->readCache(pid_);
  return !stored.empty() && std::all_of(stored.begin(), stored.end(), [](const auto& w) { return w.isOwnerHidden(); });
}

std::size_t AppWindowState::visibleCount() const {
  const auto stored = repository_->readCache(pid_);
  return static_cast<std::size_t>(std::count_if(stored.begin(), stored.end(), [](const auto& w) {
    // A window that is both minimized and hidden is counted as not visible only once.
    return !w.isMinimized() && !w.isOwnerHidden();
  }));
}

std::optional<std::string> AppWindowState::badgeLabel() const { return badgeStore_->badge(pid_); }

std::optional<std::int64_t> AppWindowState::badgeCount() const {
  const std::optional<std::string> label = badgeLabel();
  if (!label) return std::nullopt;
  return parseBadgeCount(*label);
}

std::optional<std::int64_t> AppWindowState::parseBadgeCount(std::string_view label) {
  std::string_view digits = label;
  bool negative = false;
  // The sign is stripped before the digit check because std::from_chars does not accept a leading
  // '+'; "+7" leaves "7" and parses to 7.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  const bool allDigits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Rejects "", "+" and "-", which are empty after the sign, and "+-3", "3.5" and " 3", which keep
  // a non-digit.
  if (digits.empty() || !allDigits) return std::nullopt;
  // Parsed with its sign so that the most negative value still fits.
  std::string text(negative ? "-" : "");
  text.append(digits);
  std::int64_t value = 0;
  // Any error gives none; "9223372036854775808" fails as out of range, while
  // "-9223372036854775808" parses because the sign goes in with the digits.
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

std::vector<CapturedWindow> mostRecentFirst(std::vector<CapturedWindow> windows) {
  // The stable sort keeps windows with equal times in the order readCache gave them; times 10, 30
  // and 20 come out as 30, 20, 10.
  std::stable_sort(windows.begin(), windows.end(), [](const CapturedWindow& a, const CapturedWindow& b) {
    return a.lastInteractionTime() > b.lastInteractionTime();
  });
  return windows;
}

}  // namespace vitrail
