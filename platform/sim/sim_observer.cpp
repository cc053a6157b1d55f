/*
 * Implements an accessibility observer whose state lives in a shared ObserverRecord that is only
 * written inside the world's `edit` transactions. Adding and removing registrations go through
 * `callOnElement`, which hands each lambda the resolved element key and passes back the lambda's
 * AXError. The destructor and the scheduling switch change only flags on the record, again inside
 * a world edit.
 */
#include "platform/sim/sim_observer.h"

#include <algorithm>

#include "platform/sim/ax_call.h"
#include "platform/sim/element_model.h"

namespace lumora::platform::sim {

SimObserver::SimObserver(std::shared_ptr<World> world, std::shared_ptr<ObserverRecord> record)
    : world_(std::move(world)), record_(std::move(record)) {}

SimObserver::~SimObserver() {
  // The record is marked dead rather than dropped; it is shared, so other holders still see it and
  // can read `alive`.
  world_->edit([&](Transaction&) { record_->alive = false; });
}

Pid SimObserver::pid() const { return record_->pid; }

AXError SimObserver::addNotification(const Element& element, const std::string& notification, void* context) {
  return callOnElement<bool>(*world_, AXOperation::addNotification, element,
                             [&](Transaction& tx, const ElementKey& key) -> AXResult<bool> {
                               // An observer takes only elements of its own process: an observer
                               // of pid 42 given an element keyed with pid 7 gets illegalArgument.
                               if (key.pid != record_->pid) return {AXError::illegalArgument, false};
                               // Existence is checked against the world at call time, since an
                               // element key can outlive what it names.
                               if (!ElementModel(tx).exists(key)) return {AXError::invalidUIElement, false};
                               // A key and name pair the record already holds is refused rather
                               // than stacked.
                               if (record_->isRegistered(key, notification)) {
                                 return {AXError::notificationAlreadyRegistered, false};
                               }
                               record_->registrations.push_back({key, notification, context});
                               return {AXError::success, true};
                             })
      .error;
}

AXError SimObserver::removeNotification(const Element& element, const std::string& notification) {
  return callOnElement<bool>(*world_, AXOperation::removeNotification, element,
                             [&](Transaction&, const ElementKey& key) -> AXResult<bool> {
                               // Removal checks neither pid nor existence, so a closed window's
                               // registration can still be removed; every matching entry goes, and
                               // finding none gives notificationNotRegistered.
                               const auto erased = std::erase_if(record_->registrations, [&](const auto& r) {
                                 return r.element == key && r.name == notification;
                               });
                               return {erased > 0 ? AXError::success : AXError::notificationNotRegistered, erased > 0};
                             })
      .error;
}

void SimObserver::setScheduledOnMainRunLoop(bool scheduled) {
  world_->edit([&](Transaction&) { record_->scheduled = scheduled; });
}

}  // namespace lumora::platform::sim
