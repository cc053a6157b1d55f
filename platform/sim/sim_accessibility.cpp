/*
 * Implements the accessibility calls of the simulated desktop on top of the shared World. Each
 * call runs inside world_->edit or world_->read, so counting the operation, the checks and any
 * change happen in one transaction. Element calls go through callOnElement, which takes the
 * operation, the element and a lambda that uses ElementModel on the decoded key to read, write,
 * act or check existence. copyElementAtPosition works out its wait inside the transaction and
 * blocks the runtime only after the edit returns. createObserver records an observer in the world
 * and wraps it in a SimObserver that shares the same World.
 */
#include "platform/sim/sim_accessibility.h"

#include "platform/private_window_server/private_window_server.h"
#include "platform/sim/ax_call.h"
#include "platform/sim/element_model.h"
#include "platform/sim/sim_observer.h"

namespace lumora::platform::sim {

Element SimAccessibility::createApplication(Pid pid) {
  // Creating an element only counts the call; there is no trust or liveness check here, so a dead
  // pid still yields an element for later calls to reject.
  world_->edit([](Transaction& tx) { tx.state().axCalls.count(AXOperation::createApplication); });
  return makeElement(Transaction::applicationKey(pid));
}

Element SimAccessibility::createSystemWide() {
  world_->edit([](Transaction& tx) { tx.state().axCalls.count(AXOperation::createSystemWide); });
  // A default ElementKey stands for the system-wide element.
  return makeElement(ElementKey{});
}

AXResult<Value> SimAccessibility::copyAttributeValue(const Element& element, const std::string& attribute) {
  return callOnElement<Value>(
      *world_, AXOperation::copyAttributeValue, element,
      [&](Transaction& tx, const ElementKey& key) { return ElementModel(tx).read(key, attribute); });
}

AXError SimAccessibility::setAttributeValue(const Element& element, const std::string& attribute, const Value& value) {
  return callOnElement<bool>(*world_, AXOperation::setAttributeValue, element,
                             [&](Transaction& tx, const ElementKey& key) -> AXResult<bool> {
                               // The write's error is what matters; the bool is a placeholder that
                               // the caller drops by taking .error.
                               return {ElementModel(tx).write(key, attribute, value), true};
                             })
      .error;
}

AXError SimAccessibility::performAction(const Element& element, const std::string& action) {
  return callOnElement<bool>(*world_, AXOperation::performAction, element,
                             [&](Transaction& tx, const ElementKey& key) -> AXResult<bool> {
                               return {ElementModel(tx).perform(key, action), true};
                             })
      .error;
}

AXResult<Pid> SimAccessibility::getPid(const Element& element) {
  return callOnElement<Pid>(*world_, AXOperation::getPid, element,
                            [](Transaction& tx, const ElementKey& key) -> AXResult<Pid> {
                              // The system-wide element belongs to no process, so it is an illegal
                              // argument rather than an invalid element.
                              if (key.kind == ElementKind::systemWide) return {AXError::illegalArgument, 0};
                              // A key whose element no longer exists is invalid; otherwise the pid
                              // is read straight from the key.
                              if (!ElementModel(tx).exists(key)) return {AXError::invalidUIElement, 0};
                              return {AXError::success, key.pid};
                            });
}

AXError SimAccessibility::setMessagingTimeout(const Element& element, float seconds) {
  return world_->edit([&](Transaction& tx) {
    WorldState& s = tx.state();
    s.axCalls.count(AXOperation::setMessagingTimeout);
    const ElementKey* key = keyOf(element);
    // A null key or a negative timeout is rejected after the call has already been counted.
    if (key == nullptr || seconds < 0) return AXError::illegalArgument;
    // Zero puts the default back.
    if (seconds == 0) {
      s.messagingTimeouts.erase(*key);
    } else {
      // A positive value is stored per element key, overriding the defaults for that element only.
      s.messagingTimeouts[*key] = seconds;
    }
    return AXError::success;
  });
}

AXResult<Element> SimAccessibility::copyElementAtPosition(const Element& application, float x, float y) {
  struct Outcome {
    AXResult<Element> answer;
    // Seconds to block once the transaction is over; zero means answer at once.
    float wait = 0;
  };
  const Outcome outcome = world_->edit([&](Transaction& tx) -> Outcome {
    WorldState& s = tx.state();
    s.axCalls.count(AXOperation::copyElementAtPosition);
    // Checks run in this order: trust, a decodable element, then a live process for
    // non-system-wide roots. An untrusted caller therefore gets apiDisabled even with a bad
    // element.
    if (!s.accessibilityTrusted) return {{AXError::apiDisabled, {}}};
    const ElementKey* root = keyOf(application);
    if (root == nullptr) return {{AXError::illegalArgument, {}}};
    if (root->kind != ElementKind::systemWide && s.liveProcess(root->pid) == nullptr) {
      return {{AXError::invalidUIElement, {}}};
    }
    // A point with no element under it answers noValue.
    auto hit = ElementModel(tx).hitTest(*root, {x, y});
    if (!hit) return {{AXError::noValue, {}}};
    // The answer comes from the process under the point.
    if (s.isHung(*s.liveProcess(hit->pid))) return {{AXError::cannotComplete, {}}, s.messagingTimeout(*root)};
    return {{AXError::success, makeElement(*hit)}};
  });
  // Blocking happens after edit returns, so the wait is not part of the transaction. With a 2 s
  // timeout, the runtime's clock moves 2 s before cannotComplete comes back.
  if (outcome.wait > 0) runtime::current().blockFor(runtime::seconds(outcome.wait));
  return outcome.answer;
}

AXResult<std::shared_ptr<AXObserver>> SimAccessibility::createObserver(Pid pid, ObserverCallback callback) {
  auto record = world_->edit([&](Transaction& tx) -> AXResult<std::shared_ptr<ObserverRecord>> {
    WorldState& s = tx.state();
    s.axCalls.count(AXOperation::createObserver);
    if (!s.accessibilityTrusted) return {AXError::apiDisabled, nullptr};
    const ProcessRecord* p = s.liveProcess(pid);
    if (p == nullptr) return {AXError::illegalArgument, nullptr};
    // Either the per-process flag or the flag for all processes makes creation fail with failure.
    if (p->observerCreationFails || s.observerCreationFailsForAll) return {AXError::failure, nullptr};
    auto r = std::make_shared<ObserverRecord>();
    r->pid = pid;
    r->callback = std::move(callback);
    // The record is registered in the world; the SimObserver built below shares both the record
    // and the World.
    tx.addObserver(r);
    return {AXError::success, r};
  });
  if (!record.ok()) return {record.error, nullptr};
  return {AXError::success, std::make_shared<SimObserver>(world_, std::move(record.value))};
}

// Delegates without prompting, so it is counted as isProcessTrusted like the options call.
bool SimAccessibility::isProcessTrusted() { return isProcessTrustedWithOptions(false); }

bool SimAccessibility::isProcessTrustedWithOptions(bool prompt) {
  return world_->edit([&](Transaction& tx) {
    WorldState& s = tx.state();
    s.axCalls.count(AXOperation::isProcessTrusted);
    // A prompt is counted only when one is asked for and trust is missing; asking never changes
    // trust.
    if (prompt && !s.accessibilityTrusted) ++s.accessibilityPrompts;
    return s.accessibilityTrusted;
  });
}

std::optional<AXResult<WindowNumber>> SimAccessibility::getWindow(const Element& element) {
  // A private call marked missing returns nullopt before callOnElement runs, so it is not counted.
  const bool missing = world_->read([](const WorldState& s) { return s.missingPrivateCalls.contains(PrivateCall::axGetWindow); });
  if (missing) return std::nullopt;
  return callOnElement<WindowNumber>(*world_, AXOperation::getWindow, element,
                                     [](Transaction& tx, const ElementKey& key) -> AXResult<WindowNumber> {
                                       // Only window elements map to a window number; any other
                                       // kind answers failure.
                                       if (key.kind != ElementKind::window) return {AXError::failure, 0};
                                       // The key's id is the window's element number, which is
                                       // looked up to find its window number.
                                       const WindowRecord* w = tx.state().windowByElementNumber(key.pid, key.id);
                                       if (w == nullptr) return {AXError::invalidUIElement, 0};
                                       return {AXError::success, w->number};
                                     });
}

std::optional<Element> SimAccessibility::createWithRemoteToken(const std::array<std::uint8_t, 20>& token) {
  return world_->edit([&](Transaction& tx) -> std::optional<Element> {
    WorldState& s = tx.state();
    // A missing private call is neither counted nor answered.
    if (s.missingPrivateCalls.contains(PrivateCall::axCreateWithRemoteToken)) return std::nullopt;
    s.axCalls.count(AXOperation::createWithRemoteToken);
    auto parsed = parseRemoteToken(token);
    // An unparsable token or a pid with no live process yields no element.
    if (!parsed || s.liveProcess(parsed->pid) == nullptr) return std::nullopt;
    // Any number makes an element; reads tell whether it names a window.
    return makeElement({parsed->pid, ElementKind::window, parsed->elementID});
  });
}

}  // namespace lumora::platform::sim
