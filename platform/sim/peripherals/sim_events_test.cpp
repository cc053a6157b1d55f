/*
 * Drives SimEvents under a virtual runtime and records what each monitor and the system observer
 * saw as compact strings. Each test can then compare delivery order, coordinates and flags
 * exactly. Every test injects input first and then runs the main executor until idle, because
 * delivery is posted rather than immediate.
 */
#include "platform/sim/peripherals/sim_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/virtual_runtime.h"

namespace lumora::platform::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Unlisted event types print as a question mark.
std::string typeName(EventType type) {
  switch (type) {
    case EventType::leftMouseDown:
      return "leftMouseDown";
    case EventType::leftMouseUp:
      return "leftMouseUp";
    case EventType::rightMouseDown:
      return "rightMouseDown";
    case EventType::rightMouseUp:
      return "rightMouseUp";
    case EventType::mouseMoved:
      return "mouseMoved";
    case EventType::leftMouseDragged:
      return "leftMouseDragged";
    case EventType::rightMouseDragged:
      return "rightMouseDragged";
    case EventType::otherMouseDown:
      return "otherMouseDown";
    case EventType::otherMouseUp:
      return "otherMouseUp";
    case EventType::otherMouseDragged:
      return "otherMouseDragged";
    case EventType::scrollWheel:
      return "scrollWheel";
    case EventType::flagsChanged:
      return "flagsChanged";
  }
  return "?";
}

// "<monitor> <type> (x, y) mods=<flags>": what a monitor saw, compact enough to compare in order.
std::string describe(const std::string& monitor, const Event& e) {
  return monitor + " " + typeName(e.type) + " (" + formatNumber(e.locationInWindow.x) + ", " +
         formatNumber(e.locationInWindow.y) + ") mods=" + std::to_string(e.modifierFlags);
}

ScrollInput scrollOf(double dx, double dy, bool precise, ScrollPhase phase, ScrollPhase momentum) {
  ScrollInput input;
  input.deltaX = dx;
  input.deltaY = dy;
  input.precise = precise;
  input.phase = phase;
  input.momentumPhase = momentum;
  return input;
}

// Covers only presses and plain moves. Releases, drags, scrolls and flag changes are left out, and
// several tests rely on that to filter their traces.
constexpr std::uint64_t kPointerMask =
    eventMask(EventType::leftMouseDown) | eventMask(EventType::rightMouseDown) | eventMask(EventType::mouseMoved);

class SimEventsTest : public ::testing::Test {
 protected:
  std::shared_ptr<EventMonitorToken> addGlobal(const std::string& name, std::uint64_t mask) {
    return events.addGlobalMonitor(mask, [this, name](const Event& e) { seen.push_back(describe(name, e)); });
  }
  // A local monitor that records and passes the event on, or swallows it.
  std::shared_ptr<EventMonitorToken> addLocal(const std::string& name, std::uint64_t mask, bool swallow = false) {
    return events.addLocalMonitor(mask, [this, name, swallow](const Event& e) -> std::optional<Event> {
      seen.push_back(describe(name, e));
      if (swallow) return std::nullopt;
      return e;
    });
  }
  void showOwnWindow(Rect frame) {
    events.setOwnWindowFrames([frame] { return std::vector<Rect>{frame}; });
  }

  runtime::VirtualRuntime runtime;
  // Makes this virtual runtime current, so deliver posts to its main executor. It is declared
  // before events, so it stays current for as long as events exists.
  runtime::ScopedRuntime scope{runtime};
  SimEvents events;
  std::vector<std::string> seen;
};

TEST_F(SimEventsTest, GlobalMonitorsSeeMaskedEventsOnTheMainExecutorInBottomLeftCoordinates) {
  addGlobal("g", kPointerMask);
  // Top-left (100, 20) on a 900-high screen is bottom-left (100, 880).
  events.movePointerTopLeft({100, 20}, 900);
  events.click(MouseButton::right);
  events.scroll(scrollOf(0, 4, true, ScrollPhase::none, ScrollPhase::none));
  EXPECT_THAT(seen, IsEmpty()) << "delivery waits for the main loop";
  EXPECT_EQ(events.mouseLocation(), (Point{100, 880}));

  runtime.runUntilIdle();
  // The right click keeps the flags at 0, so no flagsChanged appears. rightMouseUp and the scroll
  // fall outside the mask.
  EXPECT_THAT(seen, ElementsAre("g mouseMoved (100, 880) mods=0", "g rightMouseDown (100, 880) mods=0"));
}

TEST_F(SimEventsTest, OptionClickPressesTheModifierAroundTheButtonAndReleasesIt) {
  addGlobal("g", kPointerMask | eventMask(EventType::leftMouseUp) | eventMask(EventType::flagsChanged));
  events.movePointer({5, 6});
  events.click(MouseButton::left, modifier::kOption);
  runtime.runUntilIdle();

  const std::string option = std::to_string(modifier::kOption);
  // The release still carries Option, because the modifiers are restored only after mouseUp.
  EXPECT_THAT(seen, ElementsAre("g mouseMoved (5, 6) mods=0", "g flagsChanged (5, 6) mods=" + option,
                                "g leftMouseDown (5, 6) mods=" + option, "g leftMouseUp (5, 6) mods=" + option,
                                "g flagsChanged (5, 6) mods=0"));
  EXPECT_EQ(events.modifierFlags(), 0u);
}

TEST_F(SimEventsTest, MovingWithAButtonHeldDragsWithThatButtonAndTheLeftOneWins) {
  addGlobal("g", eventMask(EventType::mouseMoved) | eventMask(EventType::leftMouseDragged) |
                     eventMask(EventType::rightMouseDragged));
  // With left held the move is a left drag, and with both held it is still a left drag. With only
  // right held it is a right drag, and with none held a plain move. The presses and releases
  // themselves are outside the mask.
  events.mouseDown(MouseButton::left);
  events.movePointer({1, 1});
  events.mouseDown(MouseButton::right);
  events.movePointer({2, 2});
  events.mouseUp(MouseButton::left);
  events.movePointer({3, 3});
  events.mouseUp(MouseButton::right);
  events.movePointer({4, 4});
  runtime.runUntilIdle();
  EXPECT_THAT(seen, ElementsAre("g leftMouseDragged (1, 1) mods=0", "g leftMouseDragged (2, 2) mods=0",
                                "g rightMouseDragged (3, 3) mods=0", "g mouseMoved (4, 4) mods=0"));
}

TEST_F(SimEventsTest, OverTheApplicationsOwnWindowOnlyLocalMonitorsSeeTheEventRelativeToTheWindow) {
  addGlobal("g", kPointerMask);
  addLocal("l", kPointerMask);
  // The window spans x from 100 to 400 and y from 200 to 350 in bottom-left coordinates.
  showOwnWindow({{100, 200}, {300, 150}});

  events.movePointer({150, 260});  // inside
  events.movePointer({400, 260});  // right edge: outside
  runtime.runUntilIdle();
  // Inside the window only the local monitor sees (150 - 100, 260 - 200) = (50, 60). At x = 400
  // the edge counts as outside, so only the global monitor sees it, in global coordinates.
  EXPECT_THAT(seen, ElementsAre("l mouseMoved (50, 60) mods=0", "g mouseMoved (400, 260) mods=0"));
}

TEST_F(SimEventsTest, ALocalMonitorThatSwallowsTheEventHidesItFromLaterOnes) {
  addLocal("first", kPointerMask, /*swallow=*/true);
  addLocal("second", kPointerMask);
  showOwnWindow({{0, 0}, {10, 10}});
  events.movePointer({1, 1});
  runtime.runUntilIdle();
  // The second monitor never runs, because the first one returned none.
  EXPECT_THAT(seen, ElementsAre("first mouseMoved (1, 1) mods=0"));
}

TEST_F(SimEventsTest, ScrollEventsCarryDeltasAndPhases) {
  std::vector<Event> scrolls;
  events.addLocalMonitor(eventMask(EventType::scrollWheel), [&](const Event& e) -> std::optional<Event> {
    scrolls.push_back(e);
    return e;
  });
  // Only a local monitor is installed, so both scrolls must reach the 10 by 10 window at the
  // origin from where the pointer starts.
  showOwnWindow({{0, 0}, {10, 10}});
  events.scroll(scrollOf(0, -12.5, true, ScrollPhase::changed, ScrollPhase::none));
  events.scroll(scrollOf(3, 0, false, ScrollPhase::none, ScrollPhase::began));
  runtime.runUntilIdle();

  ASSERT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(scrolls[0].scrollingDeltaY, -12.5);
  EXPECT_TRUE(scrolls[0].hasPreciseScrollingDeltas);
  EXPECT_EQ(scrolls[0].phase, ScrollPhase::changed);
  // Deltas, precision and both phases pass unchanged from ScrollInput to the event.
  EXPECT_EQ(scrolls[1].scrollingDeltaX, 3);
  EXPECT_FALSE(scrolls[1].hasPreciseScrollingDeltas);
  EXPECT_EQ(scrolls[1].phase, ScrollPhase::none);
  EXPECT_EQ(scrolls[1].momentumPhase, ScrollPhase::began);
}

TEST_F(SimEventsTest, TheSystemSeesEveryEventInGlobalCoordinatesAfterTheApplicationsMonitors) {
  addLocal("l", kPointerMask, /*swallow=*/true);
  addGlobal("g", kPointerMask);
  showOwnWindow({{100, 200}, {300, 150}});
  events.setSystemObserver([this](const Event& e, bool toOwnWindow) {
    seen.push_back(describe(toOwnWindow ? "system(own window)" : "system", e));
  });

  events.movePointer({150, 260});  // over the application's window, whose monitor swallows it
  events.movePointer({400, 260});
  events.scroll(scrollOf(0, 1, true, ScrollPhase::none, ScrollPhase::none));  // no monitor asks for it
  runtime.runUntilIdle();
  // Swallowing by the local monitor does not hide the event from the system, which gets it in
  // global coordinates marked as over the own window. No monitor's mask includes the scroll, yet
  // the system still sees it.
  EXPECT_THAT(seen, ElementsAre("l mouseMoved (50, 60) mods=0", "system(own window) mouseMoved (150, 260) mods=0",
                                "g mouseMoved (400, 260) mods=0", "system mouseMoved (400, 260) mods=0",
                                "system scrollWheel (400, 260) mods=0"));
}

TEST_F(SimEventsTest, RefusedGlobalMonitorsGetNoTokenWhileLocalOnesStillInstall) {
  events.setGlobalMonitorsRefused(true);
  // Refusal yields a null token, and only the local monitor counts as installed.
  EXPECT_EQ(addGlobal("g", kPointerMask), nullptr);
  EXPECT_NE(addLocal("l", kPointerMask), nullptr);
  EXPECT_EQ(events.installedMonitorCount(), 1u);
}

TEST_F(SimEventsTest, RemovalStopsDeliveryOfEventsAlreadyPosted) {
  auto token = addGlobal("g", kPointerMask);
  events.movePointer({1, 1});
  // The move is already posted when the monitor is removed; the install check at dispatch time
  // drops it.
  events.removeMonitor(token);
  runtime.runUntilIdle();
  EXPECT_THAT(seen, IsEmpty());
  EXPECT_EQ(events.installedMonitorCount(), 0u);
}

TEST_F(SimEventsTest, AMonitorRemovedByAnEarlierHandlerMissesTheSameEvent) {
  std::shared_ptr<EventMonitorToken> second;
  // The first handler removes the second during the same dispatch. The second was in the snapshot
  // but fails the install check just before its call.
  events.addGlobalMonitor(kPointerMask, [&](const Event& e) {
    seen.push_back(describe("first", e));
    events.removeMonitor(second);
  });
  second = addGlobal("second", kPointerMask);
  events.movePointer({1, 1});
  runtime.runUntilIdle();
  EXPECT_THAT(seen, ElementsAre("first mouseMoved (1, 1) mods=0"));
}

TEST_F(SimEventsTest, EventsPostedBeforeTheDeviceGoesAwayAreDropped) {
  auto gone = std::make_unique<SimEvents>();
  gone->addGlobalMonitor(kPointerMask, [&](const Event& e) { seen.push_back(describe("g", e)); });
  gone->movePointer({1, 1});
  // Destroying the device before the loop runs leaves the posted task with an expired weak
  // reference, so nothing is delivered.
  gone.reset();
  runtime.runUntilIdle();
  EXPECT_THAT(seen, IsEmpty());
}

}  // namespace
}  // namespace lumora::platform::sim
