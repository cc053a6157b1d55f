#pragma once

#include <optional>
#include <utility>

#include "platform/ax_error.h"
#include "platform/sim/sim_element.h"
#include "platform/sim/world.h"
#include "runtime/runtime.h"

namespace lumora::platform::sim {

// Operation names under which accessibility calls are counted.
namespace ax_op {
inline constexpr const char* kCreateApplication = "createApplication";
inline constexpr const char* kCreateSystemWide = "createSystemWide";
inline constexpr const char* kCopyAttributeValue = "copyAttributeValue";
inline constexpr const char* kSetAttributeValue = "setAttributeValue";
inline constexpr const char* kPerformAction = "performAction";
inline constexpr const char* kGetPid = "getPid";
inline constexpr const char* kSetMessagingTimeout = "setMessagingTimeout";
inline constexpr const char* kCopyElementAtPosition = "copyElementAtPosition";
inline constexpr const char* kCreateObserver = "createObserver";
inline constexpr const char* kAddNotification = "addNotification";
inline constexpr const char* kRemoveNotification = "removeNotification";
inline constexpr const char* kIsProcessTrusted = "isProcessTrusted";
inline constexpr const char* kGetWindow = "getWindow";
inline constexpr const char* kCreateWithRemoteToken = "createWithRemoteToken";
}  // namespace ax_op

// The operation's ax_op name.
const char* name(AXOperation operation);

// The faults that count calls: a window destroyed after so many more reads, a process that quits
// after so many more calls. Runs after the call was answered.
void countDownFaults(Transaction& tx, const ElementKey& key, AXOperation operation);

// Makes an accessibility call on `element` the way the platform routes it to the element's
// process: counted, refused without permission, invalid once the process ended, and waiting out
// the messaging timeout (outside the world's mutex) when the process hangs. `body` answers the
// call inside the world's transaction.
template <class T, class F>
AXResult<T> callOnElement(World& world, AXOperation operation, const Element& element, F&& body) {
  struct Outcome {
    std::optional<AXResult<T>> answer;
    float wait = 0;
  };
  Outcome outcome = world.edit([&](Transaction& tx) -> Outcome {
    WorldState& s = tx.state();
    s.axCalls.count(operation);
    if (!s.accessibilityTrusted) return {AXResult<T>{AXError::apiDisabled, {}}};
    const ElementKey* key = keyOf(element);
    if (key == nullptr) return {AXResult<T>{AXError::illegalArgument, {}}};
    if (key->kind != ElementKind::systemWide) {
      const ProcessRecord* p = s.liveProcess(key->pid);
      if (p == nullptr) return {AXResult<T>{AXError::invalidUIElement, {}}};
      if (s.isHung(*p)) return {std::nullopt, s.messagingTimeout(*key)};
    }
    AXResult<T> answer = body(tx, *key);
    countDownFaults(tx, *key, operation);
    return {std::move(answer)};
  });
  if (outcome.answer) return *std::move(outcome.answer);
  runtime::current().blockFor(runtime::seconds(outcome.wait));
  return {AXError::cannotComplete, {}};
}

}  // namespace lumora::platform::sim
