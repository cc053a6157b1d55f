#include "platform/sim/ax_call.h"

#include <cstring>

namespace lumora::platform::sim {

void countCall(WorldState& state, const char* operation) {
  ++state.axCalls.total;
  ++state.axCalls.byOperation[operation];
}

void countDownFaults(Transaction& tx, const ElementKey& key, const char* operation) {
  WorldState& s = tx.state();
  if (key.kind == ElementKind::window && std::strcmp(operation, ax_op::kCopyAttributeValue) == 0) {
    if (const WindowRecord* found = s.windowByElementNumber(key.pid, key.id)) {
      WindowRecord& w = s.windows.at(found->number);
      if (w.readsBeforeDestroyed && --*w.readsBeforeDestroyed <= 0) tx.closeWindow(w.number);
    }
  }
  ProcessRecord* p = s.liveProcess(key.pid);
  if (p != nullptr && p->callsBeforeQuit && --*p->callsBeforeQuit <= 0) {
    p->callsBeforeQuit.reset();
    tx.terminate(p->pid);
  }
}

}  // namespace lumora::platform::sim
