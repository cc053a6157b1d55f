#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/scenario/scenario.h"

namespace lumora::platform::sim {
class SimDesktop;
}

namespace vitrail {
class OverlayManager;
class ScreenLockObserver;
class SkyLightSpaceOperator;
class SkyOverlay;
}  // namespace vitrail

namespace lumora::app {

// Plays the overlay steps: a client view whose overlay, a badge of text, is bound to a switch and
// shown through the engine's overlay manager. The application has no overlay of its own; these
// steps show the manager at work on the desktop. The manager and what it needs are made on the
// first step, with the desktop then current.
class OverlaySteps {
 public:
  explicit OverlaySteps(platform::sim::SimDesktop& desktop);
  ~OverlaySteps();
  OverlaySteps(const OverlaySteps&) = delete;
  OverlaySteps& operator=(const OverlaySteps&) = delete;

  // Why the step cannot be played, if it cannot.
  std::optional<std::string> play(const platform::sim::scenario::OverlayChange& step);
  // The overlay's state for `print app`; nothing before the first overlay step.
  std::vector<std::string> describe() const;

 private:
  platform::sim::SimDesktop& desktop_;
  std::unique_ptr<vitrail::ScreenLockObserver> lockObserver_;
  std::unique_ptr<vitrail::SkyLightSpaceOperator> spaceOperator_;
  std::unique_ptr<vitrail::OverlayManager> manager_;
  std::unique_ptr<vitrail::SkyOverlay> view_;
};

}  // namespace lumora::app
