#pragma once

#include <memory>

#include "platform/screens.h"

namespace lumora::platform::sim {

class World;

// The screens as the application toolkit reports them: the displays in bottom-left global
// coordinates (y' = H − y − h, H the primary's height), each visible frame without the menu bar
// and, on the primary, without the Dock. The simulated desktop shows no window of the
// application's own, so the main screen is the primary.
class SimScreens final : public Screens {
 public:
  explicit SimScreens(std::shared_ptr<World> world) : world_(std::move(world)) {}

  std::vector<Screen> screens() override;
  std::optional<Screen> mainScreen() override;

 private:
  std::shared_ptr<World> world_;
};

}  // namespace lumora::platform::sim
