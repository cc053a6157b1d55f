#pragma once

#include <memory>

#include "platform/accessibility.h"

namespace lumora::platform::sim {

class World;
struct ObserverRecord;

// An accessibility observer of one process. Registrations are kept per element and
// notification; one on the application element also hears its windows. Notifications reach the
// callback through the main executor, and only while the observer is scheduled on the main run
// loop; destroying the observer ends them.
class SimObserver final : public AXObserver {
 public:
  SimObserver(std::shared_ptr<World> world, std::shared_ptr<ObserverRecord> record);
  ~SimObserver() override;
  SimObserver(const SimObserver&) = delete;
  SimObserver& operator=(const SimObserver&) = delete;

  Pid pid() const override;
  AXError addNotification(const Element& element, const std::string& notification, void* context) override;
  AXError removeNotification(const Element& element, const std::string& notification) override;
  void setScheduledOnMainRunLoop(bool scheduled) override;

 private:
  std::shared_ptr<World> world_;
  std::shared_ptr<ObserverRecord> record_;
};

}  // namespace lumora::platform::sim
