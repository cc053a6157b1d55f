#pragma once

#include <map>
#include <optional>

#include "platform/sim/sim_desktop.h"

namespace lumora::platform::sim {

// A scenario's own identifiers (pids, window numbers, Space ids) and the ones the desktop gave out
// for them, both ways. An identifier the scenario never named (a system process, a window the
// desktop opened by itself) reads back as itself.
template <class Id>
class IdTable {
 public:
  void add(Id scenarioId, Id desktopId) {
    toDesktop_[scenarioId] = desktopId;
    toScenario_[desktopId] = scenarioId;
  }
  std::optional<Id> desktopId(Id scenarioId) const {
    auto it = toDesktop_.find(scenarioId);
    return it == toDesktop_.end() ? std::nullopt : std::optional<Id>(it->second);
  }
  Id scenarioId(Id desktopId) const {
    auto it = toScenario_.find(desktopId);
    return it == toScenario_.end() ? desktopId : it->second;
  }
  bool isScenarioOwned(Id desktopId) const { return toScenario_.contains(desktopId); }

 private:
  std::map<Id, Id> toDesktop_;
  std::map<Id, Id> toScenario_;
};

}  // namespace lumora::platform::sim

namespace lumora::platform::sim {

// Every identifier a scenario names, with the desktop's counterpart.
struct ScenarioIds {
  IdTable<Pid> pids;
  IdTable<WindowNumber> windows;
  IdTable<SpaceID> spaces;
};

}  // namespace lumora::platform::sim
