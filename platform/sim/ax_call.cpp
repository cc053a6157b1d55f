/*
 * Maps each accessibility operation to its counting name and turns the per-operation counters into
 * a summary keyed by name. It also applies the call-counting faults after a call has been
 * answered.
 */
#include "platform/sim/ax_call.h"

namespace lumora::platform::sim {

const char* name(AXOperation operation) {
  // In the order of AXOperation.
  static constexpr std::array<const char*, kAXOperationCount> kNames = {
      ax_op::kCreateApplication,   ax_op::kCreateSystemWide,      ax_op::kCopyAttributeValue,
      ax_op::kSetAttributeValue,   ax_op::kPerformAction,         ax_op::kGetPid,
      ax_op::kSetMessagingTimeout, ax_op::kCopyElementAtPosition, ax_op::kCreateObserver,
      ax_op::kAddNotification,     ax_op::kRemoveNotification,    ax_op::kIsProcessTrusted,
      ax_op::kGetWindow,           ax_op::kCreateWithRemoteToken,
  };
  // The enumerator's value indexes the table directly, so a new AXOperation needs its name at the
  // same position here.
  return kNames[static_cast<std::size_t>(operation)];
}

AXCallStats AXCallCounts::stats() const {
  AXCallStats stats{total, {}};
  for (std::size_t i = 0; i < kAXOperationCount; ++i) {
    // Operations that were never called are left out, so the map lists only names with a nonzero
    // count.
    if (byOperation[i] != 0) stats.byOperation[name(static_cast<AXOperation>(i))] = byOperation[i];
  }
  return stats;
}

void countDownFaults(Transaction& tx, const ElementKey& key, AXOperation operation) {
  WorldState& s = tx.state();
  if (!s.countdownFaultsArmed) return;
  if (key.kind == ElementKind::window && operation == AXOperation::copyAttributeValue) {
    if (WindowRecord* w = s.windowByElementNumber(key.pid, key.id)) {
      if (w->readsBeforeDestroyed && --*w->readsBeforeDestroyed <= 0) tx.closeWindow(w->number);
    }
  }
  ProcessRecord* p = s.liveProcess(key.pid);
  // Every answered call on an element of a live process counts down that process's
  // callsBeforeQuit, a window read included. At zero the counter is cleared first, so the quit
  // fires only once, and then the process is terminated.
  if (p != nullptr && p->callsBeforeQuit && --*p->callsBeforeQuit <= 0) {
    p->callsBeforeQuit.reset();
    tx.terminate(p->pid);
  }
}

}  // namespace lumora::platform::sim
