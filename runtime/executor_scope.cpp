/*
 * A per-thread pointer names the running executor; each scope saves the previous one and restores
 * it, so nested scopes unwind.
 */
#include "runtime/executor_scope.h"

namespace lumora::runtime {
namespace {
thread_local const Executor* tCurrent = nullptr;
}

const Executor* currentExecutor() { return tCurrent; }

ExecutorScope::ExecutorScope(const Executor& executor) : previous_(tCurrent) { tCurrent = &executor; }
ExecutorScope::~ExecutorScope() { tCurrent = previous_; }

}  // namespace lumora::runtime
