/*
 * Runs the window-server queries against a simulated desktop with Mail launched. It checks the
 * filtering and front-to-back order of descriptors and the title's dependence on screen-recording
 * permission. It also checks how active Spaces are derived from on-screen windows, the
 * single-window helpers, and the empty answers given when private calls are missing.
 */
#include "engine/enumeration/window_server_queries.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"

namespace vitrail {
namespace {

using lumora::platform::Rect;
using lumora::platform::WindowNumber;
using lumora::platform::sim::PrivateCall;
using lumora::platform::sim::WindowSpec;
using testing::appSpec;
using testing::windowSpec;

class WindowServerQueriesTest : public testing::SimDesktopTest {
 protected:
  Pid pid = desktop.launch(appSpec("com.example.mail", "Mail"));
};

TEST_F(WindowServerQueriesTest, DescriptorsAreTheProcessesNormalWindowsFrontToBack) {
  const Pid other = desktop.launch(appSpec("com.example.notes", "Notes"));
  const WindowNumber back = desktop.openWindow(pid, windowSpec("Back"));
  desktop.openWindow(other, windowSpec("Other app"));
  // Layer 25 is not a normal window, so it is left out.
  desktop.openWindow(pid, windowSpec("Status item", [](WindowSpec& w) { w.layer = 25; }));
  const WindowNumber front = desktop.openWindow(pid, windowSpec("Front", [](WindowSpec& w) {
                                                  w.frame = {{5, 6}, {300, 200}};
                                                }));

  const std::vector<CGWindowDescriptor> descriptors = cgWindowDescriptors(pid);

  ASSERT_EQ(descriptors.size(), 2u);
  // Front was opened last, so it comes first; the status item and the other app's window are
  // filtered out, leaving two.
  EXPECT_EQ(descriptors[0], (CGWindowDescriptor{front, "Front", Rect{{5, 6}, {300, 200}}, pid, 0, 1.0, true}));
  EXPECT_EQ(descriptors[1].windowID, back);
  EXPECT_EQ(cgWindowDescriptors(other).size(), 1u);
}

TEST_F(WindowServerQueriesTest, TitlesNeedScreenRecording) {
  desktop.openWindow(pid, windowSpec("Inbox"));
  // Without screen-recording permission the list carries no window names, so the descriptor
  // remains but its title is none.
  desktop.setScreenRecordingGranted(false);
  const std::vector<CGWindowDescriptor> descriptors = cgWindowDescriptors(pid);
  ASSERT_EQ(descriptors.size(), 1u);
  EXPECT_EQ(descriptors[0].title, std::nullopt);
}

TEST_F(WindowServerQueriesTest, ActiveSpacesComeFromOnScreenNormalWindows) {
  const auto display = desktop.displays().front().id;
  const SpaceID current = desktop.currentSpace(display);
  const SpaceID other = desktop.addSpace(display);
  EXPECT_TRUE(activeSpaceIDs().empty()) << "no window on screen says which Space is shown";

  desktop.openWindow(pid, windowSpec("Elsewhere", [&](WindowSpec& w) { w.spaces = std::vector<SpaceID>{other}; }));
  desktop.openWindow(pid, windowSpec("Minimized", [&](WindowSpec& w) {
                       w.spaces = std::vector<SpaceID>{current, other};
                       w.minimized = true;
                     }));
  // A window only on another Space is off screen, and a minimized window is off screen even on the
  // current Space, so neither reveals the active Space.
  EXPECT_TRUE(activeSpaceIDs().empty());

  desktop.openWindow(pid, windowSpec("Here"));
  // An ordinary window on the current Space is on screen at layer 0, so its Space becomes the only
  // active one.
  EXPECT_EQ(activeSpaceIDs(), std::set<SpaceID>{current});
}

TEST_F(WindowServerQueriesTest, WindowNumberQueriesUseTheMainConnection) {
  const WindowNumber window = desktop.openWindow(pid, windowSpec("Inbox", [](WindowSpec& w) { w.level = 3; }));
  EXPECT_EQ(window_number::level(window), 3);
  EXPECT_TRUE(window_number::isAtNormalLevelOrAbove(window));
  EXPECT_EQ(window_number::title(window), "Inbox");
  EXPECT_EQ(window_number::spaces(window), std::vector<SpaceID>{desktop.currentSpace(desktop.displays().front().id)});
}

TEST_F(WindowServerQueriesTest, MissingPrivateCallsReadAsNothing) {
  const WindowNumber window = desktop.openWindow(pid, windowSpec("Inbox", [](WindowSpec& w) { w.level = -5; }));
  desktop.setPrivateCallMissing(PrivateCall::getWindowLevel, true);
  desktop.setPrivateCallMissing(PrivateCall::copyWindowProperty, true);
  desktop.setPrivateCallMissing(PrivateCall::copySpacesForWindows, true);

  // Level -5 would fail the normal-level check, but with the level call missing it reads as 0 and
  // passes.
  EXPECT_EQ(window_number::level(window), 0);
  EXPECT_TRUE(window_number::isAtNormalLevelOrAbove(window)) << "an unknown level counts as level 0";
  EXPECT_EQ(window_number::title(window), std::nullopt);
  EXPECT_TRUE(window_number::spaces(window).empty());
  // Inbox is on screen, but its Spaces cannot be read, so no active Space is known.
  EXPECT_TRUE(activeSpaceIDs().empty());
}

}  // namespace
}  // namespace vitrail
