#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "runtime/spawn.h"
#include "runtime/task.h"

namespace lumora::runtime {

namespace detail {
template <class Fn, class Item>
using MappedTask = std::invoke_result_t<Fn&, const Item&>;
template <class Task>
struct OptionalTaskValue;
template <class R>
struct OptionalTaskValue<Task<std::optional<R>>> {
  using type = R;
};
}  // namespace detail

// Maps `items` through `fn` (item -> Task<std::optional<R>>) with at most `limit` children of the
// current task running at once, on its executor. Each time a child finishes its value is kept
// (when present) and the next item is started — unless the current task was cancelled: then no
// further item starts, the running children (cancelled with it) are waited for, and what was
// collected is returned. Values come in the order the children finished, not the items' order.
// When a child throws, the others are cancelled and waited for, then the exception propagates.
template <class Item, class Fn,
          class R = typename detail::OptionalTaskValue<detail::MappedTask<Fn, Item>>::type>
Task<std::vector<R>> boundedConcurrentMap(std::vector<Item> items, std::size_t limit, Fn fn) {
  using Child = std::shared_ptr<detail::TaskState<std::optional<R>>>;
  std::vector<R> collected;
  std::vector<Child> running;
  std::exception_ptr failure;
  std::size_t next = 0;
  const std::size_t width = limit == 0 ? 1 : limit;

  auto mayStart = [&] { return !failure && next < items.size() && !isCancelled(); };
  while (running.size() < width && mayStart()) {
    running.push_back(detail::spawnChild(fn(items[next++])));
  }
  while (!running.empty()) {
    std::vector<detail::TaskContext*> waiting;
    for (const auto& child : running) waiting.push_back(child.get());
    const std::size_t index = co_await detail::FirstFinished(std::move(waiting));
    Child done = std::move(running[index]);
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(index));
    try {
      if (auto value = done->takeResult()) collected.push_back(std::move(*value));
    } catch (...) {
      failure = std::current_exception();
      for (const auto& child : running) child->requestStop();
    }
    if (mayStart()) running.push_back(detail::spawnChild(fn(items[next++])));
  }
  if (failure) std::rethrow_exception(failure);
  co_return collected;
}

}  // namespace lumora::runtime
