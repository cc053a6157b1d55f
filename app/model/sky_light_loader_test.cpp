/*
 * Checks SkyLightLoader against the simulated desktop: with every symbol present, both functions
 * are filled and reach the desktop (front process, remote-token element); with a symbol or the
 * whole framework faulted, the matching fields stay empty. Each loader is built after its desktop
 * is set up, since lookup happens only in the constructor.
 */
#include "app/model/sky_light_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/sim/sim_test_support.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;

class SkyLightLoaderTest : public sim::SimDesktopTest {
 protected:
  // Makes the fixture's simulated desktop the current platform, so loaders built in the first test
  // look their symbols up there.
  platform::ScopedPlatform platformScope{desktop};
};

TEST_F(SkyLightLoaderTest, FoundFunctionsCallThePlatform) {
  const platform::Pid editor = launchApp("Editor");
  const platform::WindowNumber front = openWindow(editor, "Front");
  const platform::WindowNumber back = openWindow(editor, "Back");
  const SkyLightLoader loader;
  ASSERT_TRUE(loader.slpsSetFrontProcess);
  ASSERT_TRUE(loader.axCreateWithRemoteToken);

  const auto psn = *desktop.privateWindowServer().getProcessForPID(editor);
  EXPECT_EQ(loader.slpsSetFrontProcess(psn, front, platform::kFrontProcessWithWindowOptions), 0);
  EXPECT_EQ(desktop.frontmostPid(), editor);
  ASSERT_EQ(desktop.frontProcessCalls().size(), 1u);
  EXPECT_EQ(desktop.frontProcessCalls()[0].window, front);
  // A process that is gone answers a failure status rather than nothing.
  EXPECT_NE(loader.slpsSetFrontProcess({0, 9999}, 0, platform::kFrontProcessWithWindowOptions), 0);

  // The token names the back window's element, so the element it yields must equal that window's
  // element.
  const auto token = platform::makeRemoteToken(editor, *desktop.window(back)->spec.elementNumber);
  EXPECT_EQ(loader.axCreateWithRemoteToken(token), windowElement(editor, back));
}

TEST_F(SkyLightLoaderTest, AFunctionTheFrameworkLacksStaysEmpty) {
  struct Case {
    std::string name;
    std::function<void(sim::SimDesktop&)> fault;
    bool hasFrontProcess;
    bool hasRemoteToken;
  };
  const Case cases[] = {
      {"front process missing",
       [](sim::SimDesktop& d) { d.setPrivateCallMissing(sim::PrivateCall::setFrontProcessWithOptions, true); }, false,
       true},
      {"remote token missing",
       [](sim::SimDesktop& d) { d.setPrivateCallMissing(sim::PrivateCall::axCreateWithRemoteToken, true); }, true,
       false},
      {"framework does not open", [](sim::SimDesktop& d) { d.setSkyLightFrameworkMissing(true); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a fresh desktop of its own, so one case's fault does not carry into the
    // next case or the fixture's desktop.
    sim::SimDesktop faulty;
    platform::ScopedPlatform scope(faulty);
    c.fault(faulty);
    // Built only after the fault is set, because the symbols are looked up once, in the
    // constructor.
    const SkyLightLoader loader;
    EXPECT_EQ(static_cast<bool>(loader.slpsSetFrontProcess), c.hasFrontProcess);
    EXPECT_EQ(static_cast<bool>(loader.axCreateWithRemoteToken), c.hasRemoteToken);
  }
}

}  // namespace
}  // namespace lumora::app
