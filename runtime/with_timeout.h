#pragma once

#include <optional>
#include <type_traits>

#include "runtime/clock.h"
#include "runtime/sleep.h"
#include "runtime/spawn.h"
#include "runtime/task.h"

namespace lumora::runtime {

// What withTimeout() yields: the operation's value when it finished in time, or nothing. For an
// operation without a value, whether it finished in time.
template <class T>
using TimeoutResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

namespace detail {
inline Task<bool> sleepChild(Duration duration) { co_return co_await sleepFor(duration); }
}  // namespace detail

// Runs `operation` and a sleep of `limit` as two children of the current task, on its executor.
// Whichever finishes first wins and the other is cancelled; the result comes once the loser has
// ended too (it was cancelled, so a sleep or a skipped queue call ends at once), so no child
// outlives the call. An exception of the winning operation propagates; a loser's is dropped.
// Cancelling the awaiting task cancels both children.
template <class T>
Task<TimeoutResult<T>> withTimeout(Duration limit, Task<T> operation) {
  auto work = detail::spawnChild(std::move(operation));
  auto timer = detail::spawnChild(detail::sleepChild(limit));
  const bool workFirst = co_await detail::FirstFinished::of(work.get(), timer.get()) == 0;
  auto& loser = workFirst ? static_cast<detail::TaskContext&>(*timer)
                          : static_cast<detail::TaskContext&>(*work);
  loser.requestStop();
  co_await detail::FirstFinished::of(&loser);
  if constexpr (std::is_void_v<T>) {
    if (workFirst) work->takeResult();
    co_return workFirst;
  } else {
    if (!workFirst) co_return std::nullopt;
    co_return work->takeResult();
  }
}

}  // namespace lumora::runtime
