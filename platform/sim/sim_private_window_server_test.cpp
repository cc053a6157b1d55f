/*
 * Tests the simulated private window-server calls on a desktop with one application and two
 * windows. The areas covered are display and space listings, windows per space, title and level,
 * front-process activation, the event posts that make a window key, overlay spaces, hardware
 * capture and framework symbol lookup. Each test calls the server and then checks the desktop's
 * own records, such as frontProcessCalls, postedEventRecords and overlaySpaces. A table-driven
 * test marks each call missing in turn, expects it to answer nothing, and restores it so the later
 * cases run against a complete server.
 */
#include "platform/sim/sim_private_window_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sim/sim_test_support.h"

namespace lumora::platform::sim {
namespace {

using ::testing::ElementsAre;

class PrivateWindowServerTest : public SimDesktopTest {
 protected:
  // The application is launched first because opening a window needs its pid; second is opened
  // after first, so it lies in front of it.
  void SetUp() override {
    app = launchApp("Editor");
    first = openWindow(app, "First");
    second = openWindow(app, "Second");
  }

  // These initializers can use desktop because the base class, and so its desktop member, is built
  // before any member of this fixture.
  PrivateWindowServer& server = desktop.privateWindowServer();
  ConnectionID conn = server.mainConnectionID();
  // Zero until SetUp fills them in.
  Pid app = 0;
  WindowNumber first = 0;
  WindowNumber second = 0;
};

TEST_F(PrivateWindowServerTest, ManagedDisplaySpacesNameCurrentAndAllSpaces) {
  // The added space must come second in the display's list, and the current space must stay where
  // it was.
  const SpaceID extra = desktop.addSpace(1);
  const Array displays = *server.copyManagedDisplaySpaces(conn);
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_EQ(*displays[0].find("Current Space")->find("id64"), Value(desktop.currentSpace(1)));
  const Array& spaces = *displays[0].find("Spaces")->array();
  ASSERT_EQ(spaces.size(), 2u);
  EXPECT_EQ(*spaces[1].find("id64"), Value(extra));
}

TEST_F(PrivateWindowServerTest, WindowsOnSpacesFrontToBackAndSpacesOfWindows) {
  const SpaceID home = desktop.currentSpace(1);
  const SpaceID away = desktop.addSpace(1);
  // Moving first onto the other space leaves second alone on the current one.
  desktop.setWindowSpaces(first, {away});
  // The result is front to back: second was opened later, so it comes before first when both
  // spaces are asked for.
  EXPECT_THAT(*server.copyWindowsWithOptionsAndTags(conn, 0, {home, away}, 7, 0, 0), ElementsAre(second, first));
  EXPECT_THAT(*server.copyWindowsWithOptionsAndTags(conn, 0, {home}, 7, 0, 0), ElementsAre(second));
  EXPECT_THAT(*server.copySpacesForWindows(conn, kAllSpacesMask, {first}), ElementsAre(away));
  // An empty space set means the window is reported on no space at all, not that the call fails.
  desktop.setWindowSpaces(first, {});
  EXPECT_THAT(*server.copySpacesForWindows(conn, kAllSpacesMask, {first}), ElementsAre());
}

TEST_F(PrivateWindowServerTest, TitleAndLevel) {
  desktop.setWindowLevel(first, 3);
  EXPECT_EQ(*server.copyWindowProperty(conn, first, "kCGSWindowTitle"), (std::pair<std::int32_t, Value>{0, "First"}));
  // 4242 is a window number SetUp never opened, so both lookups answer with a nonzero status
  // instead of a value.
  EXPECT_NE(server.copyWindowProperty(conn, 4242, "kCGSWindowTitle")->first, 0);
  EXPECT_EQ(*server.getWindowLevel(conn, first), (std::pair<std::int32_t, std::int32_t>{0, 3}));
  EXPECT_NE(server.getWindowLevel(conn, 4242)->first, 0);
}

TEST_F(PrivateWindowServerTest, FrontProcessActivatesAndTheEventPairMakesTheWindowKey) {
  const ProcessSerialNumber psn = *server.getProcessForPID(app);
  // Activating with the window option must both make the process frontmost and bring the named
  // window to the front of the list.
  EXPECT_EQ(server.setFrontProcessWithOptions(psn, first, kFrontProcessWithWindowOptions), 0);
  EXPECT_EQ(desktop.frontmostPid(), app);
  EXPECT_EQ(desktop.windows().front().number, first);
  ASSERT_EQ(desktop.frontProcessCalls().size(), 1u);
  EXPECT_EQ(desktop.frontProcessCalls()[0].options, kFrontProcessWithWindowOptions);

  // Focusing second first means first can only become main through the posted events.
  desktop.focusWindow(second);
  EXPECT_EQ(server.postEventRecordTo(psn, makeEventRecord(first, 1)), 0);
  EXPECT_TRUE(desktop.window(second)->isMain) << "one post is not enough";
  // The second record, with sequence 2, completes the pair, and only then does first become main.
  EXPECT_EQ(server.postEventRecordTo(psn, makeEventRecord(first, 2)), 0);
  EXPECT_TRUE(desktop.window(first)->isMain);
  ASSERT_EQ(desktop.postedEventRecords().size(), 2u);
  EXPECT_EQ(desktop.postedEventRecords()[1].sequence, 2);
}

TEST_F(PrivateWindowServerTest, DeadProcessesHaveNoSerialNumber) {
  const ProcessSerialNumber psn = *server.getProcessForPID(app);
  // Once the process is terminated, the serial number taken earlier is rejected and no new one is
  // given.
  desktop.terminate(app);
  EXPECT_FALSE(server.getProcessForPID(app).has_value());
  EXPECT_NE(server.setFrontProcessWithOptions(psn, 0, 0), 0);
}

TEST_F(PrivateWindowServerTest, OverlaySpaceCallsAreRecorded) {
  // The created space must carry the level, the shown flag and the window, which all arrive
  // through separate calls.
  const SpaceID space = *server.spaceCreate(conn, 1, 0);
  EXPECT_NE(space, 0);
  EXPECT_EQ(server.spaceSetAbsoluteLevel(conn, space, 400), 0);
  EXPECT_EQ(server.showSpaces(conn, {space}), 0);
  EXPECT_EQ(server.spaceAddWindowsAndRemoveFromSpaces(conn, space, {77}, 7), 0);
  ASSERT_EQ(desktop.overlaySpaces().size(), 1u);
  const OverlaySpace o = desktop.overlaySpaces()[0];
  EXPECT_EQ(o.absoluteLevel, 400);
  EXPECT_TRUE(o.shown);
  EXPECT_THAT(o.windows, ElementsAre(77u));
}

TEST_F(PrivateWindowServerTest, EveryCallCanBeMissing) {
  struct Case {
    PrivateCall call;
    std::function<bool()> answers;
  };
  // The serial number is built by hand from the pid because getProcessForPID is itself one of the
  // cases made missing.
  const ProcessSerialNumber psn{0, static_cast<std::uint32_t>(app)};
  const Case cases[] = {
      {PrivateCall::copyManagedDisplaySpaces, [&] { return server.copyManagedDisplaySpaces(conn).has_value(); }},
      {PrivateCall::copyWindowsWithOptionsAndTags,
       [&] { return server.copyWindowsWithOptionsAndTags(conn, 0, {}, 7, 0, 0).has_value(); }},
      {PrivateCall::copySpacesForWindows, [&] { return server.copySpacesForWindows(conn, 7, {first}).has_value(); }},
      {PrivateCall::copyWindowProperty, [&] { return server.copyWindowProperty(conn, first, "kCGSWindowTitle").has_value(); }},
      {PrivateCall::getWindowLevel, [&] { return server.getWindowLevel(conn, first).has_value(); }},
      {PrivateCall::hwCaptureWindowList, [&] { return server.hwCaptureWindowList(conn, {first}, 1, 2560).has_value(); }},
      {PrivateCall::getProcessForPID, [&] { return server.getProcessForPID(app).has_value(); }},
      {PrivateCall::setFrontProcessWithOptions, [&] { return server.setFrontProcessWithOptions(psn, 0, 0).has_value(); }},
      {PrivateCall::postEventRecordTo,
       [&] { return server.postEventRecordTo(psn, makeEventRecord(first, 1)).has_value(); }},
      {PrivateCall::spaceCreate, [&] { return server.spaceCreate(conn, 1, 0).has_value(); }},
      {PrivateCall::spaceSetAbsoluteLevel, [&] { return server.spaceSetAbsoluteLevel(conn, 1, 400).has_value(); }},
      {PrivateCall::showSpaces, [&] { return server.showSpaces(conn, {1}).has_value(); }},
      {PrivateCall::spaceAddWindowsAndRemoveFromSpaces,
       [&] { return server.spaceAddWindowsAndRemoveFromSpaces(conn, 1, {first}, 7).has_value(); }},
  };
  // Each call must answer while present and answer nothing while missing; restoring it right away
  // keeps one missing call from failing the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    EXPECT_TRUE(c.answers());
    desktop.setPrivateCallMissing(c.call, true);
    EXPECT_FALSE(c.answers());
    desktop.setPrivateCallMissing(c.call, false);
  }
}

TEST_F(PrivateWindowServerTest, FrameworkSymbolsAreFoundUnlessTheirCallIsMissingOrTheFrameworkDoesNotOpen) {
  constexpr const char* kFrontProcess = "_SLPSSetFrontProcessWithOptions";
  constexpr const char* kRemoteToken = "_AXUIElementCreateWithRemoteToken";
  EXPECT_TRUE(server.hasSkyLightSymbol(kFrontProcess));
  EXPECT_TRUE(server.hasSkyLightSymbol(kRemoteToken));
  // A name without the leading underscore can still be found, so the lookup does not simply add or
  // strip one.
  EXPECT_TRUE(server.hasSkyLightSymbol("SLSSpaceCreate"));
  // Linked directly, not exported by the framework; and a name nothing exports.
  EXPECT_FALSE(server.hasSkyLightSymbol("CGSCopyManagedDisplaySpaces"));
  EXPECT_FALSE(server.hasSkyLightSymbol("SLPSSetFrontProcessWithOptions"));

  // Marking one call missing hides only that call's symbol; the other is still found.
  desktop.setPrivateCallMissing(PrivateCall::axCreateWithRemoteToken, true);
  EXPECT_TRUE(server.hasSkyLightSymbol(kFrontProcess));
  EXPECT_FALSE(server.hasSkyLightSymbol(kRemoteToken));
  desktop.setPrivateCallMissing(PrivateCall::axCreateWithRemoteToken, false);

  // With the framework missing, every lookup fails until it is restored.
  desktop.setSkyLightFrameworkMissing(true);
  EXPECT_FALSE(server.hasSkyLightSymbol(kFrontProcess));
  EXPECT_FALSE(server.hasSkyLightSymbol(kRemoteToken));
  // Only the lookup fails: a caller that links the call still reaches it.
  EXPECT_EQ(server.setFrontProcessWithOptions(*server.getProcessForPID(app), first, kFrontProcessWithWindowOptions), 0);
  desktop.setSkyLightFrameworkMissing(false);
  EXPECT_TRUE(server.hasSkyLightSymbol(kFrontProcess));
}

TEST_F(PrivateWindowServerTest, HardwareCaptureLeavesOutWindowsThatCannotBeCaptured) {
  // Only first is made to fail, so the capture of both returns a single image: second's, 800 wide
  // from the default frame.
  desktop.setWindowCaptureFault(first, CaptureFault::fail);
  const Array images = *server.hwCaptureWindowList(conn, {first, second}, 2, 2560);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ((*images[0].image())->width, 800);
  // Without permission the capture still answers, but with an empty list instead of no value.
  desktop.setScreenRecordingGranted(false);
  EXPECT_TRUE(server.hwCaptureWindowList(conn, {second}, 1, 2560)->empty());
}

}  // namespace
}  // namespace lumora::platform::sim
