#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/clock.h"
#include "runtime/executor.h"
#include "runtime/task.h"

namespace vitrail {

// Deferred work under string keys that keeps every queued operation. A burst of calls with one key
// yields one run, one interval after the last call, performing every operation queued during the
// burst in order. Before running them the run waits for `hopQueue` to drain what was queued on it,
// so that every accessibility event already waiting there is handled first.
//
// A run waits on the runtime's pool, hops through the queue and comes back to the pool, where it
// performs the operations. Operations that finish at once run right there; from the first one that
// has to be awaited on, the rest run in a task of their own, which a newer call under the key
// cancels as it cancels a waiting run. Thread-safe; one lock guards the keys, never held across a
// call out.
class KeyedDebounce {
 public:
  // What a run performs: a function that finishes at once, or one that starts a task to await.
  class Operation {
   public:
    template <class F>
      requires std::invocable<F&>
    Operation(F f)  // NOLINT: any such function is an operation
        : body_(makeBody(std::move(f))) {}

   private:
    friend class KeyedDebounce;
    using Immediate = std::function<void()>;
    using Awaited = std::function<lumora::runtime::Task<void>()>;

    template <class F>
    static std::variant<Immediate, Awaited> makeBody(F f) {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        return Immediate(std::move(f));
      } else {
        return Awaited(std::move(f));
      }
    }

    std::variant<Immediate, Awaited> body_;
  };

  explicit KeyedDebounce(std::shared_ptr<lumora::runtime::SerialQueue> hopQueue);
  // Cancels every pending run.
  ~KeyedDebounce();
  KeyedDebounce(const KeyedDebounce&) = delete;
  KeyedDebounce& operator=(const KeyedDebounce&) = delete;

  void debounce(std::string key, lumora::runtime::Duration interval, Operation operation);
  // Cancels every pending run and drops every queued operation unrun.
  void cancelAll();
  std::size_t pendingOperationCount() const;

 private:
  struct Keys;
  class Run;

  // Shared with the runs, which may outlive this object.
  const std::shared_ptr<Keys> keys_;
};

}  // namespace vitrail
