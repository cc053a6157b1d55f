/*
 * Tests the service over a simulated desktop, with a scripted window server layered on the
 * simulation's own. The scripted server can return malformed display lists and stacking lists with
 * repeats. Each test builds records from window numbers and compares the ids that come back.
 */
#include "app/model/sky_light_window_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/model/testing/window_builder.h"
#include "platform/platform.h"
#include "platform/sim/sim_test_support.h"
#include "platform/testing/forwarding_platform.h"
#include "platform/testing/forwarding_private_window_server.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
using platform::Array;
using platform::Dictionary;
using platform::SpaceID;
using platform::Value;
using platform::WindowNumber;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Answers the Space and stacking queries as told, which a real window server may do where the
// simulated desktop does not (entries of other kinds, a window listed twice).
class ScriptedServer final : public platform::testing::ForwardingPrivateWindowServer {
 public:
  using ForwardingPrivateWindowServer::ForwardingPrivateWindowServer;

  // An engaged `displays` replaces the forwarded answer; leaving it empty falls through to the
  // simulation.
  std::optional<Array> copyManagedDisplaySpaces(platform::ConnectionID conn) override {
    return displays ? displays : ForwardingPrivateWindowServer::copyManagedDisplaySpaces(conn);
  }
  std::optional<std::vector<WindowNumber>> copyWindowsWithOptionsAndTags(platform::ConnectionID conn,
                                                                         std::uint32_t owner,
                                                                         const std::vector<platform::SpaceID>& spaces,
                                                                         std::uint32_t options, std::uint64_t setTags,
                                                                         std::uint64_t clearTags) override {
    // An engaged but empty vector is still returned, so the "empty list" case reaches the
    // service's own emptiness check.
    if (stacking) return stacking;
    return ForwardingPrivateWindowServer::copyWindowsWithOptionsAndTags(conn, owner, spaces, options, setTags,
                                                                        clearTags);
  }

  std::optional<Array> displays;
  std::optional<std::vector<WindowNumber>> stacking;
};

// Forwards everything to the base platform except the private window server, which it answers with
// the scripted one wrapping the base's server.
class ScriptedPlatform final : public platform::testing::ForwardingPlatform {
 public:
  explicit ScriptedPlatform(platform::Platform& base)
      : ForwardingPlatform(base), server(base.privateWindowServer()) {}
  platform::PrivateWindowServer& privateWindowServer() override { return server; }
  ScriptedServer server;
};

std::vector<vitrail::CapturedWindow> records(const std::vector<WindowNumber>& ids) {
  std::vector<vitrail::CapturedWindow> windows;
  for (const WindowNumber id : ids) windows.push_back(vitrail::testing::makeWindow({.id = id}));
  return windows;
}

std::vector<WindowNumber> idsOf(const std::vector<vitrail::CapturedWindow>& windows) {
  std::vector<WindowNumber> ids;
  for (const auto& window : windows) ids.push_back(window.id());
  return ids;
}

// Members initialize in declaration order: the scripted platform is installed by `platformScope`
// before `service` is built, so the service's connection comes from the scripted server.
class SkyLightWindowServiceTest : public sim::SimDesktopTest {
 protected:
  ScriptedPlatform scripted{desktop};
  platform::ScopedPlatform platformScope{scripted};
  SkyLightWindowService service;
};

TEST_F(SkyLightWindowServiceTest, SpacesOfEveryDisplayAndTheOnesShownNow) {
  desktop.addDisplay({.id = 2, .frame = {{1440, 0}, {1280, 800}}});
  const SpaceID home = desktop.currentSpace(1);
  const SpaceID away = desktop.addSpace(1);
  const SpaceID second = desktop.currentSpace(2);
  const SpaceID secondAway = desktop.addSpace(2);
  // Display 2 now shows `secondAway` while display 1 still shows `home`.
  desktop.switchSpace(2, secondAway);

  auto id = [](SpaceID space) { return static_cast<std::uint64_t>(space); };
  // Ordered: display 1's Spaces, then display 2's, each in the order created.
  EXPECT_THAT(service.allSpaceIDs(), ElementsAre(id(home), id(away), id(second), id(secondAway)));
  EXPECT_THAT(service.currentSpaceIDs(), UnorderedElementsAre(id(home), id(secondAway)));

  // With the call failing, both queries come back empty rather than reporting an error.
  desktop.setPrivateCallMissing(sim::PrivateCall::copyManagedDisplaySpaces, true);
  EXPECT_THAT(service.allSpaceIDs(), IsEmpty());
  EXPECT_THAT(service.currentSpaceIDs(), IsEmpty());
}

TEST_F(SkyLightWindowServiceTest, EntriesOfAnotherKindAreSkipped) {
  // Trace: the string entry is no display, the second entry's "Spaces" is a string and its id64 is
  // text, and the third keeps 5 and 7 while junk, 2.5, -1 and the empty dictionary drop. The
  // fourth's "Current Space" is a number with no id64.
  scripted.server.displays = Array{
      Value("not a display"),
      Value(Dictionary{{"Spaces", Value("not a list")}, {"Current Space", Value(Dictionary{{"id64", Value("x")}})}}),
      Value(Dictionary{
          {"Spaces", Value(Array{Value(Dictionary{{"id64", Value(5)}}), Value("junk"),
                                 Value(Dictionary{{"id64", Value(2.5)}}), Value(Dictionary{{"id64", Value(-1)}}),
                                 Value(Dictionary{}), Value(Dictionary{{"id64", Value(7)}})})},
          {"Current Space", Value(Dictionary{{"id64", Value(7)}})}}),
      Value(Dictionary{{"Current Space", Value(9)}}),
  };
  EXPECT_THAT(service.allSpaceIDs(), ElementsAre(5u, 7u));
  // Only the third display's current Space survives; the set holds 7 once.
  EXPECT_THAT(service.currentSpaceIDs(), ElementsAre(7u));
}

TEST_F(SkyLightWindowServiceTest, OrdersByTheWindowServersStacking) {
  struct Case {
    std::string name;
    std::vector<WindowNumber> stacking;
    std::vector<WindowNumber> expected;  // of the records 1, 2, 3 in that order
  };
  // Each expected list is the records 1, 2, 3 sorted by their last position in the stacking, with
  // unlisted ones after them in input order.
  const Case cases[] = {
      {"front to back", {3, 1, 2}, {3, 1, 2}},
      {"unlisted ones last, in their order", {2}, {2, 1, 3}},
      {"a window listed twice takes its later place", {1, 2, 1}, {2, 1, 3}},
      {"an empty list changes nothing", {}, {1, 2, 3}},
      {"a list without these windows changes nothing", {8, 9}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reassigned per case on the same service, which keeps no order between calls.
    scripted.server.stacking = c.stacking;
    EXPECT_EQ(idsOf(service.orderedByWindowServer(records({1, 2, 3}))), c.expected);
  }
}

TEST_F(SkyLightWindowServiceTest, StackingSpansEverySpaceAndLeavesWindowsWithoutOneLast) {
  const platform::Pid editor = launchApp("Editor");
  const SpaceID away = desktop.addSpace(1);
  const WindowNumber here = openWindow(editor, "Here");
  sim::WindowSpec elsewhere;
  // Puts the window on a Space other than the one display 1 shows.
  elsewhere.spaces = std::vector<SpaceID>{away};
  const WindowNumber there = desktop.openWindow(editor, elsewhere);
  sim::WindowSpec nowhere;
  // An empty Space list leaves the window on no Space, so the window-list query does not return
  // it.
  nowhere.spaces = std::vector<SpaceID>{};
  const WindowNumber unlisted = desktop.openWindow(editor, nowhere);

  // The later-opened `there` is expected in front of `here`, even though it sits on a Space not
  // shown, and `unlisted` goes last.
  EXPECT_THAT(idsOf(service.orderedByWindowServer(records({unlisted, here, there}))),
              ElementsAre(there, here, unlisted));

  // With the order query failing, the records keep the order they were passed in.
  desktop.setPrivateCallMissing(sim::PrivateCall::copyWindowsWithOptionsAndTags, true);
  EXPECT_THAT(idsOf(service.orderedByWindowServer(records({unlisted, here, there}))),
              ElementsAre(unlisted, here, there));
}

}  // namespace
}  // namespace lumora::app
