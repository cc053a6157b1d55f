/*
 * Drives OverlayManager against a simulated desktop on a virtual runtime, with a real screen lock
 * observer and a Space operator over the simulated private window server. The tests check the
 * window's configuration and placement, the order of change notifications and log lines, the
 * lock-state visibilities, and the dragged frame that survives hiding. They also cover the
 * one-point minimum size, a missing Space call, and the binding that shows and clears the overlay.
 * Frames are compared in bottom-left coordinates.
 */
#include "engine/overlay/overlay_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/logging/testing/log_capture.h"
#include "engine/overlay/sky_light_space_operator.h"
#include "engine/overlay/sky_overlay.h"
#include "engine/screen_lock/screen_lock_observer.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_topmost_window.h"
#include "runtime/virtual_runtime.h"

namespace vitrail {
namespace {

namespace platform = lumora::platform;
namespace sim = lumora::platform::sim;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Content with a fixed fitting size that renders no image; the manager only asks it for its size.
class FixedContent final : public platform::WindowContent {
 public:
  explicit FixedContent(platform::Size size) : size_(size) {}
  platform::Size fittingSize() override { return size_; }
  platform::Image render(platform::Size) override { return nullptr; }

 private:
  platform::Size size_;
};

std::shared_ptr<platform::WindowContent> content(double width = 200, double height = 100) {
  return std::make_shared<FixedContent>(platform::Size{width, height});
}

class OverlayManagerTest : public ::testing::Test {
 protected:
  // The overlay's window as the desktop keeps it, with its frame in bottom-left coordinates.
  struct Shown {
    sim::TopmostWindowState window;
    platform::Rect frame;
    bool visible = false;
  };

  // Looks only at the first topmost window and flips its frame against a height of 900 into
  // bottom-left coordinates.
  std::optional<Shown> shownWindow() {
    const auto windows = desktop.ownApplicationSim().topmostWindows();
    if (windows.empty()) return std::nullopt;
    const auto own = desktop.ownApplicationSim().window(windows.front().id);
    return Shown{windows.front(), platform::flipped(own->frame, 900), own->visible};
  }

  // A drag in small steps, as a hand makes it: the window follows the pointer.
  void drag(platform::Point from, platform::Point by) {
    sim::SimEvents& events = desktop.eventsSim();
    // Runs the runtime until idle after each input, so each pointer step is handled before the
    // next one.
    const auto settled = [&](auto&& input) {
      input();
      runtime.runUntilIdle();
    };
    settled([&] { events.movePointer(from); });
    settled([&] { events.mouseDown(sim::MouseButton::left); });
    for (int step = 1; step <= 10; ++step) {
      // Ten equal steps, so step 10 lands exactly on from + by.
      settled([&] { events.movePointer({from.x + by.x * step / 10, from.y + by.y * step / 10}); });
    }
    settled([&] { events.mouseUp(sim::MouseButton::left); });
  }

  void lock(bool locked) {
    if (locked) {
      desktop.lockScreen();
    } else {
      desktop.unlockScreen();
    }
    // The lock change reaches the manager through the observer's events on the main executor, so
    // the runtime must run before the test checks anything.
    runtime.runUntilIdle();
  }

  // Members are built in declaration order, scopes first and manager last, so the manager is
  // destroyed first and cancels its subscription while the lock observer still exists.
  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope{runtime};
  sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  testing::LogCapture log;
  ScreenLockObserver lockObserver;
  SkyLightSpaceOperator spaceOperator{desktop.privateWindowServer()};
  OverlayManager manager{lockObserver, spaceOperator};
};

TEST_F(OverlayManagerTest, ShowsTheContentAboveEverythingInThePrivateSpace) {
  manager.show(content(), {}, OverlayVisibility::always);

  ASSERT_TRUE(manager.isShowing());
  const auto shown = shownWindow();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->visible);
  // Placed by the default centred anchor: the screen's middle less half of the 200 by 100 content.
  EXPECT_EQ(shown->frame, (platform::Rect{{620, 400}, {200, 100}}));
  EXPECT_EQ(shown->window.styleMask, 0x8000u);
  EXPECT_FALSE(shown->window.deferred);
  EXPECT_EQ(shown->window.contentFrame, (platform::Rect{{0, 0}, {200, 100}}));
  const platform::TopmostWindowConfiguration& c = shown->window.configuration;
  EXPECT_EQ(c.level, 2147483645);
  EXPECT_EQ(c.collectionBehavior, 321u);
  EXPECT_FALSE(c.opaque);
  EXPECT_TRUE(c.clearBackground);
  EXPECT_FALSE(c.hasShadow);
  EXPECT_TRUE(c.titleHidden && c.titlebarTransparent);
  EXPECT_TRUE(c.movable && c.movableByWindowBackground);
  EXPECT_TRUE(c.canBecomeVisibleWithoutLogin);
  EXPECT_FALSE(c.ignoresMouseEvents);
  EXPECT_TRUE(manager.overlayWindow()->canBecomeKeyWindow() && manager.overlayWindow()->canBecomeMainWindow());

  // One Space at absolute level 400 holds just this window, and the log shows it being created and
  // the window moved before the manager reports the window shown.
  const auto spaces = desktop.overlaySpaces();
  ASSERT_EQ(spaces.size(), 1u);
  EXPECT_EQ(spaces[0].absoluteLevel, 400);
  EXPECT_TRUE(spaces[0].shown);
  EXPECT_THAT(spaces[0].windows, ElementsAre(shown->window.number));
  const std::string space = std::to_string(spaces[0].id);
  EXPECT_THAT(log.lines(), ElementsAre("[INFO] Overlay: enabled (always)",
                                       "[INFO] SkyLightSpace: created space " + space + " at level 400",
                                       "[DEBUG] SkyLightSpace: moved window " +
                                           std::to_string(shown->window.number) + " to space " + space,
                                       "[INFO] Overlay: window shown"));
}

// Observers see each state as it is set: enabled first, then on screen; off screen before disabled.
TEST_F(OverlayManagerTest, ObserversSeeTheOverlayComeAndGo) {
  std::vector<std::string> seen;
  auto subscription = manager.changes().subscribe([&](const OverlayManager::Field& field) {
    if (field == OverlayManager::Field::isEnabled) seen.push_back(manager.isEnabled() ? "enabled" : "disabled");
    if (field == OverlayManager::Field::isShowing) seen.push_back(manager.isShowing() ? "showing" : "hidden");
  });
  manager.show(content(), {}, OverlayVisibility::always);
  manager.hide();
  // show clears first, and every assignment is sent even when the value is unchanged, so the first
  // two entries come from clear's hideWindow and isEnabled; hide then sends hidden and disabled
  // again.
  EXPECT_THAT(seen, ElementsAre("hidden", "disabled", "enabled", "showing", "hidden", "disabled"));
}

TEST_F(OverlayManagerTest, HideTakesTheWindowAwayAndTheSpaceStays) {
  manager.show(content(), {}, OverlayVisibility::always);
  manager.hide();

  EXPECT_FALSE(manager.isEnabled());
  EXPECT_FALSE(manager.isShowing());
  EXPECT_EQ(manager.overlayWindow(), nullptr);
  EXPECT_THAT(desktop.ownApplicationSim().topmostWindows(), IsEmpty());
  EXPECT_EQ(log.lines().back(), "[INFO] Overlay: disabled");

  // A second overlay goes into the same Space.
  manager.show(content(), {}, OverlayVisibility::always);
  // The Space outlives the hide and takes the second window too, so it lists two window numbers.
  EXPECT_EQ(desktop.overlaySpaces().size(), 1u);
  EXPECT_EQ(desktop.overlaySpaces()[0].windows.size(), 2u);
}

TEST_F(OverlayManagerTest, LockScreenOnlyWaitsForTheLockAndCannotBeMoved) {
  manager.show(content(), {}, OverlayVisibility::lockScreenOnly);
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_FALSE(manager.isShowing());
  // The overlay is enabled but not showing, so no topmost window exists until the screen locks.
  EXPECT_FALSE(shownWindow());
  EXPECT_THAT(log.lines(), ElementsAre("[INFO] Overlay: enabled (lockScreenOnly)"));

  lock(true);
  ASSERT_TRUE(manager.isShowing());
  const auto shown = shownWindow();
  ASSERT_TRUE(shown);
  EXPECT_FALSE(shown->window.configuration.movable);
  EXPECT_FALSE(shown->window.configuration.movableByWindowBackground);
  // A drag over the window leaves its frame unchanged, because the lock-screen configuration makes
  // it immovable.
  drag({700, 450}, {100, 100});
  EXPECT_EQ(shownWindow()->frame, shown->frame);

  lock(false);
  EXPECT_TRUE(manager.isEnabled());
  EXPECT_FALSE(manager.isShowing());
  EXPECT_FALSE(shownWindow());
}

// The user's drag survives the window going and coming with the lock state; a new show places the
// window by its anchor again.
TEST_F(OverlayManagerTest, ADraggedWindowComesBackWhereItWasLeft) {
  manager.show(content(), {}, OverlayVisibility::unlockedOnly);
  drag({700, 450}, {-300, 200});
  // The origin moves by the drag's offset: 620 − 300 = 320 and 400 + 200 = 600.
  const platform::Rect dragged{{320, 600}, {200, 100}};
  EXPECT_EQ(shownWindow()->frame, dragged);

  lock(true);
  EXPECT_FALSE(shownWindow());
  // The window hidden for the lock has recorded the frame it was dragged to.
  EXPECT_EQ(manager.lastWindowFrame(), dragged);
  lock(false);
  EXPECT_EQ(shownWindow()->frame, dragged);

  manager.show(content(), {}, OverlayVisibility::unlockedOnly);
  // A new show drops the remembered frame, so the anchor's centred frame comes back.
  EXPECT_EQ(shownWindow()->frame, (platform::Rect{{620, 400}, {200, 100}}));
}

// The window pressed keeps the drag however fast the pointer moves: one jump far outside it, then
// the release there.
TEST_F(OverlayManagerTest, AFastDragStillMovesTheWindow) {
  manager.show(content(), {}, OverlayVisibility::always);
  sim::SimEvents& events = desktop.eventsSim();
  events.movePointer({700, 450});
  events.mouseDown(sim::MouseButton::left);
  events.movePointer({1100, 100});
  events.mouseUp(sim::MouseButton::left);
  runtime.runUntilIdle();
  // The pointer went from (700, 450) to (1100, 100), an offset of (400, −350): 620 + 400 = 1020
  // and 400 − 350 = 50.
  EXPECT_EQ(shownWindow()->frame, (platform::Rect{{1020, 50}, {200, 100}}));

  // Released, the window no longer follows.
  events.movePointer({200, 200});
  runtime.runUntilIdle();
  EXPECT_EQ(shownWindow()->frame, (platform::Rect{{1020, 50}, {200, 100}}));
}

TEST_F(OverlayManagerTest, ContentOfNoSizeGetsAOnePointWindowOnTheGivenScreen) {
  const platform::Screen screen{7, {{-500, -300}, {400, 300}}, {{-500, -300}, {400, 280}}, 1.0};
  manager.show(content(0, 0), {OverlayAnchor::Origin{10, 20}}, OverlayVisibility::always, screen);
  // Origin adds to the given screen's corner: −500 + 10 = −490 and −300 + 20 = −280; the 0 by 0
  // content is raised to 1 by 1.
  EXPECT_EQ(shownWindow()->frame, (platform::Rect{{-490, -280}, {1, 1}}));
}

// Without the private Space the window still shows at its level; each attempt says it failed.
TEST_F(OverlayManagerTest, AMissingSpaceCallStillShowsTheWindow) {
  desktop.setPrivateCallMissing(sim::PrivateCall::spaceCreate, true);
  manager.show(content(), {}, OverlayVisibility::always);
  // Each show tries to create the Space again, so the failure is logged once per show.
  manager.show(content(), {}, OverlayVisibility::always);

  EXPECT_TRUE(manager.isShowing());
  EXPECT_EQ(shownWindow()->window.configuration.level, OverlayManager::kWindowLevel);
  EXPECT_THAT(desktop.overlaySpaces(), IsEmpty());
  EXPECT_THAT(log.lines(), ElementsAre("[INFO] Overlay: enabled (always)", "[ERROR] SkyLightSpace: failed to create space",
                                       "[INFO] Overlay: window shown", "[INFO] Overlay: enabled (always)",
                                       "[ERROR] SkyLightSpace: failed to create space", "[INFO] Overlay: window shown"));

  // The call comes back: the next attempt makes the Space.
  desktop.setPrivateCallMissing(sim::PrivateCall::spaceCreate, false);
  manager.show(content(), {}, OverlayVisibility::always);
  EXPECT_EQ(desktop.overlaySpaces().size(), 1u);
  // The operator now reports the Space the desktop made.
  EXPECT_EQ(spaceOperator.spaceID(), desktop.overlaySpaces()[0].id);
}

TEST_F(OverlayManagerTest, TheBindingShowsAndClearsTheOverlay) {
  int built = 0;
  // The last argument builds the content; `built` counts its calls.
  SkyOverlay overlay(manager, {}, OverlayVisibility::always, std::nullopt, [&] {
    ++built;
    return content();
  });

  overlay.appeared(false);
  EXPECT_FALSE(manager.isEnabled());
  overlay.bindingChanged(true);
  EXPECT_TRUE(manager.isShowing());
  // Set to the value it has, the binding does not change: the overlay stays as it is.
  const std::size_t linesBefore = log.lines().size();
  overlay.bindingChanged(true);
  // No new log line, so the manager neither showed nor hid the overlay.
  EXPECT_EQ(log.lines().size(), linesBefore);
  overlay.bindingChanged(false);
  EXPECT_FALSE(manager.isEnabled());
  overlay.appeared(true);
  EXPECT_TRUE(manager.isShowing());
  overlay.disappeared();
  EXPECT_FALSE(manager.isEnabled());
  EXPECT_FALSE(shownWindow());
  // The content was built twice over the whole sequence, once for each of the two calls after
  // which the manager was showing.
  EXPECT_EQ(built, 2);
  EXPECT_EQ(log.lines().back(), "[INFO] Overlay: disabled");
}

}  // namespace
}  // namespace vitrail
