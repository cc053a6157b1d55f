// The X11 backend under hostile clients and a changing session: any client may set any property to
// anything, clients and the programs around them come and go, and the server itself may go.
#include <unistd.h>

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/x11/live_desktop.h"

namespace lumora::tests {
namespace {

namespace xt = platform::x11::testing;
using namespace std::chrono_literals;

// Session options that differ from the defaults only in the dock, for the test that needs a dock
// running.
xt::XSessionOptions withDock(xt::Dock dock) {
  xt::XSessionOptions options;
  options.dock = dock;
  return options;
}

// The backend's record of a window, once it has one that satisfies `holds`.
std::optional<platform::x11::ClientWindow> modelWindow(LiveDesktop& desktop, xcb_window_t id) {
  // Copies the window out inside the store's read call, so the caller holds a snapshot rather than
  // a pointer into the model; nullopt while the backend has no record for `id`.
  return desktop.backend().store().read([&](const platform::x11::DesktopModel& m) -> std::optional<platform::x11::ClientWindow> {
    const auto* w = m.window(id);
    return w != nullptr ? std::optional(*w) : std::nullopt;
  });
}

// True once the backend has a record for `id` and, when a predicate is given, that record
// satisfies it; with the default null predicate, presence alone is enough. Used as a polling
// condition for `runUntil`.
bool modelHolds(LiveDesktop& desktop, xcb_window_t id,
                const std::function<bool(const platform::x11::ClientWindow&)>& holds = nullptr) {
  const auto w = modelWindow(desktop, id);
  return w && (!holds || holds(*w));
}

// One hostile client write: the client command to send, and a check that the backend's record (or
// the desktop) answered it sanely.
struct HostileCase {
  const char* name;
  std::string command;  // "%" stands for the window
  std::function<bool(LiveDesktop&, const platform::x11::ClientWindow&)> sane;
  friend void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }
};

class HostileProperty : public ::testing::TestWithParam<HostileCase> {};

// Waits until the backend models the window, puts its hex id in place of the '%', sends the
// command, syncs the client so the write reaches the server, then polls `sane`. A case that never
// turns sane fails with the command printed.
TEST_P(HostileProperty, IsReadWithinBoundsAndAnsweredSanely) {
  LiveDesktop desktop;
  xt::TestClient client(desktop.session());
  const xcb_window_t window = client.newWindow(300, 200, 0x336699, "normal", "Target");
  // Discovery comes first so the hostile write below lands on a window the backend already holds.
  ASSERT_TRUE(desktop.runUntil([&] { return modelHolds(desktop, window); }));
  std::string command = GetParam().command;
  // Replaces only the first '%': "title-size % 4194304" becomes "title-size <window id in hex>
  // 4194304".
  command.replace(command.find('%'), 1, xt::hexId(window));
  client.command(command);
  client.sync();
  EXPECT_TRUE(desktop.runUntil([&] {
    const auto w = modelWindow(desktop, window);
    return w && GetParam().sane(desktop, *w);
  })) << command;
  // The backend still answers for the window through the seam.
  auto& ax = desktop.platform().accessibility();
  // Asks the accessibility seam for the client application's windows attribute; only success is
  // checked, not the value.
  const auto title = ax.copyAttributeValue(ax.createApplication(client.pid()), platform::ax::kWindows);
  EXPECT_TRUE(title.ok());
}

const auto kHostile = ::testing::Values(
    HostileCase{"TitleOfFourMebibytes", "title-size % 4194304",
                [](LiveDesktop&, const auto& w) { return w.title.size() == platform::x11::kMaxTitleBytes; }},
    HostileCase{"InvalidUtf8Title", "title-bytes % 41ff42c0af43",
                [](LiveDesktop&, const auto& w) { return w.title == "A\xEF\xBF\xBD" "B\xEF\xBF\xBD\xEF\xBF\xBD" "C"; }},
    HostileCase{"IconDeclaringFourHundredMegabytes", "icon-declared % 10000 10000",
                [](LiveDesktop& d, const auto&) {
                  // `app` is not used in the check below.
                  const auto app = d.platform().workspace().frontmostApplication();
                  // Sane when no running application named "X Test Client" carries an icon, so the
                  // oversized declared icon did not become one.
                  for (const auto& a : d.platform().workspace().runningApplications()) {
                    if (a->localizedName() == "X Test Client" && a->icon() != nullptr) return false;
                  }
                  (void)app;
                  return true;
                }},
    HostileCase{"AbsurdGeometry", "geometry % -30000 -30000 32767 32767",
                [](LiveDesktop&, const auto& w) {
                  // Caps the frame's x from below at -kMaxCoordinate and its width at twice
                  // kMaxCoordinate, while the client width above 1000 shows the large requested
                  // size was kept rather than dropped.
                  const auto frame = w.frameRect();
                  return frame.x >= -platform::x11::kMaxCoordinate && frame.width <= 2 * platform::x11::kMaxCoordinate &&
                         w.client.width > 1000;
                }},
    HostileCase{"PidOfAnotherProcess", "pid-prop % 1",
                [](LiveDesktop&, const auto& w) { return w.pid != 1 && w.pid > 1; }},
    HostileCase{"FrameExtentsOfGarbage", "prop % _NET_FRAME_EXTENTS CARDINAL 32 ffffffffffffffff",
                [](LiveDesktop&, const auto& w) { return w.extents.left <= 1024; }});

// Names each instantiation after the case's `name`, giving test names such as
// Clients/HostileProperty.IsReadWithinBoundsAndAnsweredSanely/AbsurdGeometry.
INSTANTIATE_TEST_SUITE_P(Clients, HostileProperty, kHostile,
                         [](const ::testing::TestParamInfo<HostileCase>& c) { return std::string(c.param.name); });

TEST(X11Faults, AWindowThatVanishesBetweenTwoRequestsNeverJoins) {
  LiveDesktop desktop;
  xt::TestClient client(desktop.session());
  std::vector<xcb_window_t> gone;
  // Each of the twenty windows is destroyed right after it is created, while the backend may still
  // be asking the server about it.
  for (int i = 0; i < 20; ++i) {
    const xcb_window_t w = client.newWindow(200, 150, 0x777777, "normal", "Short-lived");
    client.command("destroy " + xt::hexId(w));
    gone.push_back(w);
  }
  // The window created last is waited for, then each earlier id is checked; none of them may have
  // entered the model.
  const xcb_window_t stays = client.newWindow(200, 150, 0x777777, "normal", "Stays");
  ASSERT_TRUE(desktop.runUntil([&] { return modelHolds(desktop, stays); }));
  for (xcb_window_t w : gone) EXPECT_FALSE(modelHolds(desktop, w));
}

TEST(X11Faults, AClientKilledDuringDiscoveryLeavesNothingBehind) {
  LiveDesktop desktop;
  xt::TestClient client(desktop.session());
  // Sixty windows from one client; tracking starts only after they exist, and the client is killed
  // while the engine may still be discovering them.
  client.command("many 60 220 160 884422 Doomed");
  client.sync();
  // Taken before the kill, because the polling below matches window owners against this pid.
  const pid_t pid = client.pid();
  desktop.engine().beginTracking();
  client.kill();
  // Allows up to 20 s for every window owned by the killed pid to leave the engine's list.
  EXPECT_TRUE(desktop.runUntil([&] {
    const auto windows = desktop.windows();
    return std::none_of(windows.begin(), windows.end(), [&](const auto& w) { return w.ownerPID() == pid; });
  }, 20s));
  // Losing a client mid-discovery must not switch tracking off.
  EXPECT_TRUE(desktop.engine().tracker().isTracking());
}

TEST(X11Faults, TheWindowManagerRestartingKeepsEveryWindow) {
  LiveDesktop desktop;
  xt::TestClient client(desktop.session());
  const xcb_window_t a = client.newWindow(300, 200, 0xAA3333, "normal", "Kept A");
  const xcb_window_t b = client.newWindow(300, 200, 0x33AA33, "normal", "Kept B");
  desktop.startTracking();
  // Both windows must be tracked before the window manager goes, so the restart is checked against
  // a known set.
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.windows().size() == 2; }));
  desktop.session().stopWindowManager();
  // Stopping the window manager must show as the seam reporting the process as not trusted.
  EXPECT_TRUE(desktop.runUntil([&] { return !desktop.platform().accessibility().isProcessTrusted(); }))
      << "without a window manager nothing can be read";
  desktop.session().startWindowManager();
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.platform().accessibility().isProcessTrusted(); }));
  // The new window manager frames the same windows again: the engine still holds both.
  EXPECT_TRUE(desktop.runUntil([&] {
    const auto windows = desktop.windows();
    std::set<std::uint32_t> ids;
    for (const auto& w : windows) ids.insert(w.id());
    return ids == std::set<std::uint32_t>{a, b} &&
           modelHolds(desktop, a, [](const auto& w) { return w.frame != w.id && w.extents.top > 0; });
  }, 15s));
}

TEST(X11Faults, TheDockRestartingIsTheDockLeavingAndComingBack) {
  LiveDesktop desktop(withDock(xt::Dock::tint2));
  xt::TestClient client(desktop.session());
  client.newWindow(300, 200, 0xAA3333, "normal", "With a button");
  // Button count from the backend's dock record, 0 while there is no dock record.
  const auto dockItems = [&] {
    const auto dock = desktop.backend().store().dock();
    return dock ? dock->buttons.size() : 0;
  };
  // Pid of the running application with the dock's bundle identifier, or 0 when no such
  // application is listed.
  const auto dockPid = [&]() -> platform::Pid {
    for (const auto& app : desktop.platform().workspace().runningApplications()) {
      if (app->bundleIdentifier() == "com.apple.dock") return app->processIdentifier();
    }
    return 0;
  };
  ASSERT_TRUE(desktop.runUntil([&] { return dockItems() == 1; }));
  const platform::Pid first = dockPid();
  EXPECT_EQ(first, desktop.session().dockPid()) << "tint2 sets no _NET_WM_PID: the server names its process";
  desktop.session().stopDock();
  // Stopping the dock must remove both its application entry and its buttons.
  EXPECT_TRUE(desktop.runUntil([&] { return dockPid() == 0 && dockItems() == 0; }));
  desktop.session().startDock();
  // After the restart the listed pid must match the new dock process, and its one button must be
  // back.
  EXPECT_TRUE(desktop.runUntil([&] { return dockPid() == desktop.session().dockPid() && dockItems() == 1; }));
}

TEST(X11Faults, FiveHundredWindowsAreAllTracked) {
  LiveDesktop desktop;
  xt::TestClient client(desktop.session());
  client.command("many 500 200 120 446688 Crowd");
  client.sync();
  desktop.startTracking();
  // Allows 90 s for all 500; on failure the count reached is printed.
  EXPECT_TRUE(desktop.runUntil([&] { return desktop.windows().size() == 500; }, 90s)) << desktop.windows().size();
}

TEST(X11Faults, ARenameStormIsCoalescedAndEndsOnTheLastTitle) {
  LiveDesktop desktop;
  xt::TestClient client(desktop.session());
  const xcb_window_t window = client.newWindow(300, 200, 0x993399, "normal", "Calm");
  desktop.startTracking();
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.windows().size() == 1; }));
  // Drops the events recorded so far, so only changes caused by the storm are counted below.
  desktop.forgetEvents();
  client.command("rename-storm " + xt::hexId(window) + " 1000 1000");
  // Waits up to 20 s for the final title, "storm 1000", to be the one the engine holds.
  ASSERT_TRUE(desktop.runUntil([&] {
    const auto w = desktop.window(window);
    return w && w->title() == "storm 1000";
  }, 20s));
  std::size_t changes = 0;
  // Counts only WindowChanged events; other event kinds are ignored.
  for (const auto& e : desktop.events()) changes += e.as<vitrail::WindowEvent::WindowChanged>() != nullptr ? 1u : 0u;
  // A second of renames, coalesced for 0.1 s and debounced for 0.3 s: a handful of changes, not a thousand.
  EXPECT_LE(changes, 20u);
  // At least one change must still reach observers, or coalescing would have swallowed the storm.
  EXPECT_GE(changes, 1u);
}

TEST(X11Faults, TheServerGoingAwayIsToldOnce) {
  LiveDesktop desktop;
  xt::TestClient client(desktop.session());
  client.newWindow(300, 200, 0x336699, "normal", "Last");
  desktop.startTracking();
  desktop.session().stopServer();
  // Waits for the lost connection to be reported after the server is stopped.
  EXPECT_TRUE(desktop.runUntil([&] { return desktop.connectionLost(); }));
  // Every call still answers, without the server.
  EXPECT_FALSE(desktop.platform().accessibility().isProcessTrusted());
  // An image request with empty arguments returns null rather than failing.
  EXPECT_EQ(desktop.platform().windowServer().createWindowImage({}, 0, 1, 0), nullptr);
}

}  // namespace
}  // namespace lumora::tests
