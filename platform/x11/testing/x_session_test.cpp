/*
 * Tests the session fixture and the test client against real X sessions. A suite parameterised by
 * dock and edge checks that each dock shows the test client's and an xterm's windows and publishes
 * their _NET_WM_ICON_GEOMETRY inside its own window, both before and after a restart; a second
 * suite checks what hiding docks publish. The session tests cover restarting programs, the tray
 * and GLX options, cleanup, monitors and dpi, and how start failures read. Two fixtures drive the
 * test client's text commands and read the results back through XConnection, with the helpers at
 * the top turning raw X replies into simple checks.
 */
#include "platform/x11/testing/x_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/x11/testing/test_client.h"

namespace lumora::platform::x11::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Ne;
using ::testing::Not;
using ::testing::StartsWith;

// This deadline only bites when a check fails; waitFor returns as soon as its condition holds.
constexpr auto kDeadline = 20s;

// The edge defaults to the bottom, since most tests do not care which edge the dock uses.
XSessionOptions sessionWith(Dock dock, DockEdge edge = DockEdge::bottom) {
  XSessionOptions options;
  options.dock = dock;
  options.dockEdge = edge;
  return options;
}

// Used for tests where openbox would reparent, move or rewrite what the client sets.
XSessionOptions withoutWindowManager() {
  XSessionOptions options;
  options.windowManager = false;
  return options;
}

// An empty inner rectangle never counts as enclosed, so a window whose item has not been laid out
// yet cannot pass. The bounds are inclusive, so a rectangle equal to the outer one is enclosed.
bool encloses(const Rect& outer, const Rect& inner) {
  return !inner.isEmpty() && inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() &&
         inner.minY() >= outer.minY() && inner.maxY() <= outer.maxY();
}

// _NET_WM_ICON_GEOMETRY as a rectangle (its items are signed); empty when the window has none.
Rect iconGeometry(XConnection& x, xcb_window_t window) { return x.iconGeometry(window).value_or(Rect{}); }

// Whether the window's _NET_WM_ICON_GEOMETRY lies in the dock: a rectangle inside it, or, where
// `emptyToo`, an empty one whose place is inside it.
bool isPublishedIn(const Rect& dock, XConnection& x, xcb_window_t window, bool emptyToo) {
  // A window without the property, or with a malformed one that is not exactly four items, fails
  // before any rectangle is read.
  if (x.items(window, "_NET_WM_ICON_GEOMETRY").size() != 4) return false;
  const Rect published = iconGeometry(x, window);
  // An empty rectangle stands where the item starts to grow: inside the dock or on its edge.
  const bool onTheDock = published.origin.x >= dock.minX() && published.origin.x <= dock.maxX() &&
                         published.origin.y >= dock.minY() && published.origin.y <= dock.maxY();
  return encloses(dock, published) || (emptyToo && onTheDock);
}

std::string windowTypeName(XConnection& x, xcb_window_t window) {
  const auto types = x.items(window, "_NET_WM_WINDOW_TYPE");
  // Only the first listed type is named; an empty string means the window has none.
  return types.empty() ? "" : x.atomName(types[0]);
}

// The WM_STATE the window manager set: 1 normal, 3 iconic, 0 withdrawn or none.
std::uint32_t wmState(XConnection& x, xcb_window_t window) {
  // The first item is the state; the second, the icon window, is ignored.
  const auto items = x.items(window, "WM_STATE");
  return items.empty() ? 0 : items[0];
}

// This reads the whole client list on each call, so it is fresh inside waitFor.
bool isListed(XConnection& x, xcb_window_t window) {
  const auto clients = x.clientList();
  return std::find(clients.begin(), clients.end(), window) != clients.end();
}

// rgba holds 4 bytes per pixel, row by row. Red, green and blue are packed into 0xRRGGBB and alpha
// is dropped. For (35, 35) in a 1280-wide image the pixel starts at (35*1280+35)*4 = 179340;
// fractional coordinates are truncated.
std::uint32_t pixelAt(const Image& image, double x, double y) {
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width) + static_cast<std::size_t>(x)) * 4;
  return std::uint32_t{image->rgba[at]} << 16 | std::uint32_t{image->rgba[at + 1]} << 8 | image->rgba[at + 2];
}

bool hasExtension(XConnection& x, std::string_view name) {
  // A failed request gives a null reply and counts as absent. xcb replies are malloc'ed, which is
  // why std::free releases them.
  const auto cookie = xcb_query_extension(x.get(), static_cast<std::uint16_t>(name.size()), name.data());
  xcb_query_extension_reply_t* reply = xcb_query_extension_reply(x.get(), cookie, nullptr);
  const bool present = reply != nullptr && reply->present;
  std::free(reply);
  return present;
}

// The window owning tint2's system tray selection, 0 when there is none.
xcb_window_t systemTrayOwner(XConnection& x) {
  // Selection 0 is the tray of screen 0.
  const auto cookie = xcb_get_selection_owner(x.get(), x.atom("_NET_SYSTEM_TRAY_S0"));
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(x.get(), cookie, nullptr);
  const xcb_window_t owner = reply != nullptr ? reply->owner : XCB_NONE;
  std::free(reply);
  return owner;
}

// Signal 0 sends nothing and only checks the pid, and ESRCH means no such process exists. A child
// that exited but was not reaped still counts as present, so this also checks that the session
// reaped it.
bool processIsGone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// ---------------------------------------------------------------------------------------------
// Sessions with a dock

struct DockCase {
  Dock dock;
  DockEdge edge;
  std::string name;
};

// gtest prints a parameter with this, so failures name the case as "tint2_left" rather than a byte
// dump.
void PrintTo(const DockCase& c, std::ostream* out) { *out << c.name; }

class DockSessionTest : public ::testing::TestWithParam<DockCase> {};

TEST_P(DockSessionTest, ClientWindowsAreListedWithTheirTitlesAndTheDockPublishesWhereItShowsThem) {
  const DockCase& c = GetParam();
  auto session = XSession::start(sessionWith(c.dock, c.edge));
  XConnection& x = session->connection();
  // start only returns once dockIsShown holds, so the dock's window must already be there.
  ASSERT_NE(session->dockWindow(), 0u);
  // The dock's window grows with its items, and a new dock has a new one.
  const auto dock = [&] { return x.frame(session->dockWindow()).value_or(Rect{}); };
  if (c.edge == DockEdge::bottom) {
    // 800 is the default screen height, so a bottom dock's lower edge sits on the screen's last
    // row.
    EXPECT_EQ(dock().maxY(), 800) << describe(dock());
  } else {
    EXPECT_EQ(dock().minX(), 0) << describe(dock());
  }

  TestClient client(*session);
  const xcb_window_t first = client.newWindow(320, 200, 0xd04020, "normal", "First window");
  const xcb_window_t second = client.newWindow(320, 200, 0x2040d0, "normal", "Second window");
  // The xterm brings windows of a second application, which a dock must keep apart from the
  // client's.
  session->spawn({"xterm", "-title", "A terminal"});

  ASSERT_TRUE(session->waitFor([&] { return isListed(x, first) && isListed(x, second); }, kDeadline));
  EXPECT_EQ(x.text(first, "_NET_WM_NAME"), "First window");
  EXPECT_EQ(x.text(second, "_NET_WM_NAME"), "Second window");
  xcb_window_t terminal = 0;
  // The terminal is found by its title among the clients; if several match, the last one wins.
  ASSERT_TRUE(session->waitFor(
      [&] {
        for (xcb_window_t w : x.clientList()) {
          if (x.text(w, "WM_NAME") == "A terminal") terminal = w;
        }
        return terminal != 0;
      },
      kDeadline));

  // tint2 publishes each button as it lays it out; plank publishes a new item empty, where it
  // starts to grow, and its full rectangle only when its layout changes again.
  const std::vector<xcb_window_t> windows{first, second, terminal};
  // Plank publishes a new item as an empty rectangle first, so only plank is allowed one here.
  const bool emptyToo = c.dock == Dock::plank;
  for (xcb_window_t window : windows) {
    EXPECT_TRUE(session->waitFor([&] { return isPublishedIn(dock(), x, window, emptyToo); }, kDeadline))
        << c.name << ": window " << hexId(window) << " shows at " << describe(iconGeometry(x, window))
        << ", outside the dock at " << describe(dock());
  }
  // Two windows of one client must still get two distinct tint2 buttons.
  if (c.dock == Dock::tint2) {
    EXPECT_NE(iconGeometry(x, first), iconGeometry(x, second)) << "tint2 gives each window a button of its own";
  }

  // A person can set this variable to keep a picture of each dock case for inspection.
  if (const char* folder = std::getenv("LUMORA_X_SESSION_SCREENSHOTS")) {
    session->saveScreenshot(std::filesystem::path(folder) / (c.name + ".png"));
  }

  // A dock that starts lays out every window there is at once.
  for (xcb_window_t window : windows) xcb_delete_property(x.get(), window, x.atom("_NET_WM_ICON_GEOMETRY"));
  session->stopDock();
  session->startDock();
  for (xcb_window_t window : windows) {
    // The old dock's rectangles were deleted before the restart, so each rectangle found here
    // comes from the new dock. Empty ones no longer pass, because a dock that starts lays out
    // every window at once.
    EXPECT_TRUE(session->waitFor([&] { return isPublishedIn(dock(), x, window, false); }, kDeadline))
        << c.name << " restarted: window " << hexId(window) << " shows at " << describe(iconGeometry(x, window))
        << ", outside the dock at " << describe(dock());
  }
  if (c.dock == Dock::tint2) {
    EXPECT_NE(iconGeometry(x, first), iconGeometry(x, second)) << "tint2 gives each window a button of its own";
  } else {
    // Both client windows belong to one application, so plank shows them as one item, while the
    // terminal gets its own.
    EXPECT_EQ(iconGeometry(x, first), iconGeometry(x, second)) << "plank shows one item for the application";
  }
  EXPECT_NE(iconGeometry(x, first), iconGeometry(x, terminal));

}

// The param names become the test names, for example Docks/DockSessionTest.tint2_left.
INSTANTIATE_TEST_SUITE_P(Docks, DockSessionTest,
                         ::testing::Values(DockCase{Dock::tint2, DockEdge::bottom, "tint2_bottom"},
                                           DockCase{Dock::tint2, DockEdge::left, "tint2_left"},
                                           DockCase{Dock::plank, DockEdge::bottom, "plank_bottom"},
                                           DockCase{Dock::plank, DockEdge::left, "plank_left"}),
                         [](const auto& test) { return test.param.name; });

// How much of the dock's window shows on the screen across its edge.
double shownThickness(XSession& session, xcb_window_t dockWindow) {
  const auto frame = session.connection().frame(dockWindow);
  if (!frame) return 0;
  const XSessionOptions& o = session.options();
  // With a bottom dock at y 796 to 836 on an 800-high screen, min(800, 836) - max(0, 796) = 4. A
  // left dock at x -60 to 4 gives 4 - 0 = 4 the same way.
  return o.dockEdge == DockEdge::bottom ? std::min<double>(o.height, frame->maxY()) - std::max(0.0, frame->minY())
                                        : std::min<double>(o.width, frame->maxX()) - std::max(0.0, frame->minX());
}

class HiddenDockTest : public ::testing::TestWithParam<DockCase> {};

// What a dock that hides publishes: plank moves its items' rectangles off the screen with it and
// empties them; tint2 leaves the rectangles it published while shown.
TEST_P(HiddenDockTest, AHidingDockPublishesItsOwnWay) {
  const DockCase& c = GetParam();
  XSessionOptions options = sessionWith(c.dock, c.edge);
  options.dockAutohide = true;
  auto session = XSession::start(options);
  XConnection& x = session->connection();
  TestClient client(*session);
  const xcb_window_t window = client.newWindow(200, 150, 0x40a040, "normal", "Behind a hidden dock");
  ASSERT_TRUE(session->waitFor([&] { return isListed(x, window); }, kDeadline));
  // plank publishes a window that comes while it runs as an empty rectangle, and again only when
  // its layout changes; the window it finds at its start is laid out at once.
  session->stopDock();
  session->startDock();
  // The window is looked up once; a hiding dock keeps the same window while it slides.
  const xcb_window_t dockWindow = session->dockWindow();
  const auto dock = [&] { return x.frame(dockWindow).value_or(Rect{}); };
  // The pointer is warped directly instead of through XTest, and sync makes sure the server has
  // moved it before the waits below begin.
  const auto movePointer = [&](double px, double py) {
    xcb_warp_pointer(x.get(), XCB_NONE, x.root(), 0, 0, 0, 0, static_cast<std::int16_t>(px),
                     static_cast<std::int16_t>(py));
    x.sync();
  };
  // A strip of at most 4 pixels still showing counts as hidden.
  const auto hidden = [&] { return shownThickness(*session, dockWindow) <= 4; };

  // (640, 300) lies in the middle of the default 1280x800 screen, away from both dock edges.
  movePointer(640, 300);
  ASSERT_TRUE(session->waitFor(hidden, kDeadline)) << "hidden while the pointer is away: " << describe(dock());
  const auto expectHiddenRectangle = [&] {
    if (c.dock == Dock::plank) {
      EXPECT_TRUE(session->waitFor([&] { return iconGeometry(x, window).size == Size{0, 0}; }, kDeadline))
          << describe(iconGeometry(x, window));
      // The origin is tested as a 1x1 rectangle, since an empty rectangle is never enclosed. It
      // must lie off the screen, which means plank moved it with the hidden dock.
      EXPECT_FALSE(encloses(Rect{{0, 0}, {1280, 800}}, Rect{iconGeometry(x, window).origin, {1, 1}}))
          << "off the screen with the dock: " << describe(iconGeometry(x, window));
    } else {
      // The shown task bar's rectangle stays, outside the strip left of it.
      EXPECT_TRUE(session->waitFor([&] { return !iconGeometry(x, window).isEmpty(); }, kDeadline));
      // This expects tint2's stale rectangle to lie outside the thin strip the hidden dock leaves.
      EXPECT_FALSE(encloses(dock(), iconGeometry(x, window))) << describe(iconGeometry(x, window));
    }
  };
  expectHiddenRectangle();

  // Reaching the edge means y 799, the last row, for a bottom dock, and x 0 for a left one; the
  // other coordinate is the dock's middle.
  movePointer(c.edge == DockEdge::bottom ? dock().midX() : 0, c.edge == DockEdge::bottom ? 799 : dock().midY());
  ASSERT_TRUE(session->waitFor([&] { return !hidden(); }, kDeadline)) << "shown at the edge: " << describe(dock());
  EXPECT_TRUE(session->waitFor([&] { return encloses(dock(), iconGeometry(x, window)); }, kDeadline))
      << describe(iconGeometry(x, window));

  movePointer(640, 300);
  ASSERT_TRUE(session->waitFor(hidden, kDeadline));
  // Hiding a second time repeats the check, so the rectangles must follow each change and not just
  // the first.
  expectHiddenRectangle();
}

// Only two cases run, one per dock, each on a different edge.
INSTANTIATE_TEST_SUITE_P(Docks, HiddenDockTest,
                         ::testing::Values(DockCase{Dock::tint2, DockEdge::bottom, "tint2_bottom"},
                                           DockCase{Dock::plank, DockEdge::left, "plank_left"}),
                         [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------------------------------------
// The session itself

TEST(XSessionTest, TheWindowManagerAndTheDockCanBeRestarted) {
  // A tint2 session keeps the restart cheap, since it needs no bamfdaemon.
  auto session = XSession::start(sessionWith(Dock::tint2));
  XConnection& x = session->connection();
  TestClient client(*session);
  const xcb_window_t window = client.newWindow(300, 200, 0x808080, "normal", "Survivor");
  ASSERT_TRUE(session->waitFor([&] { return isListed(x, window); }, kDeadline));

  const pid_t oldWindowManager = session->windowManagerPid();
  session->stopWindowManager();
  EXPECT_EQ(session->windowManagerPid(), 0);
  // This can be checked without waiting because stopWindowManager only returns after the process
  // has ended.
  EXPECT_TRUE(processIsGone(oldWindowManager));
  EXPECT_FALSE(x.windowManagerAnswers());
  session->startWindowManager();
  EXPECT_THAT(session->windowManagerPid(), AllOf(Ne(0), Ne(oldWindowManager)));
  // No waitFor is needed, because startWindowManager returns only once the new openbox manages
  // windows.
  EXPECT_TRUE(x.windowManagerAnswers());
  EXPECT_TRUE(session->waitFor([&] { return isListed(x, window); }, kDeadline)) << "the new one manages the window";

  const pid_t oldDock = session->dockPid();
  session->stopDock();
  EXPECT_EQ(session->dockPid(), 0);
  EXPECT_TRUE(processIsGone(oldDock));
  // After a stop, dock_ is empty, so dockWindow answers 0 without looking at the server.
  EXPECT_EQ(session->dockWindow(), 0u);
  session->startDock();
  EXPECT_THAT(session->dockPid(), AllOf(Ne(0), Ne(oldDock)));
  EXPECT_NE(session->dockWindow(), 0u);
}

TEST(XSessionTest, Tint2HoldsASystemTrayWhenAskedAndXvfbNoGlxUnlessAsked) {
  auto plain = XSession::start(sessionWith(Dock::tint2));
  EXPECT_EQ(systemTrayOwner(plain->connection()), 0u);
  EXPECT_FALSE(hasExtension(plain->connection(), "GLX"));
  // The first session, with its processes and folder, ends before the second starts.
  plain.reset();

  XSessionOptions options = sessionWith(Dock::tint2);
  options.tint2Systray = true;
  auto session = XSession::start(options);
  XConnection& x = session->connection();
  ASSERT_TRUE(session->waitFor([&] { return systemTrayOwner(x) != 0; }, kDeadline));
  // X-Resource ties the tray's owner window to the dock's process.
  EXPECT_EQ(x.ownerPid(systemTrayOwner(x)), session->dockPid());
}

TEST(XSessionTest, EndingTheSessionEndsEveryProcessItStartedAndRemovesItsFolder) {
  auto session = XSession::start(sessionWith(Dock::plank));
  // The client is held in an optional so it can be reset before the session, the reverse of the
  // order in which they were made.
  std::optional<TestClient> client(std::in_place, *session);
  client->newWindow(200, 200, 0x00ff00, "normal", "Left running");
  ChildProcess& terminal = session->spawn({"xterm"});
  const std::vector<pid_t> pids = session->processIds();
  EXPECT_THAT(pids, Contains(client->pid()));
  EXPECT_THAT(pids, Contains(terminal.pid()));
  // Xvfb, the session bus, bamfdaemon, openbox, plank, the client and xterm.
  EXPECT_EQ(pids.size(), 7u);
  for (pid_t pid : pids) EXPECT_FALSE(processIsGone(pid)) << pid;
  const std::filesystem::path folder = session->scratchFolder();

  client.reset();
  session.reset();
  // processIsGone also fails for exited but unreaped children, so this checks that the session
  // reaped every one.
  for (pid_t pid : pids) EXPECT_TRUE(processIsGone(pid)) << pid;
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(XSessionTest, AProcessDiesWithTheThreadThatStartedIt) {
  std::unique_ptr<ChildProcess> sleeper;
  std::thread([&] {
    ChildProcess::Options options;
    // A minimal PATH is enough for sleep to be found; no session environment is involved here.
    options.environment = {"PATH=/usr/bin:/bin"};
    sleeper = ChildProcess::start({"sleep", "60"}, options);
  }).join();
  const auto status = sleeper->waitForExit(kDeadline);
  ASSERT_TRUE(status.has_value());
  // The sleeper would run for 60 s, so being killed by signal 9 long before that ties it to the
  // thread that started it and not to the process.
  EXPECT_EQ(describeWaitStatus(*status), "was killed by signal 9");
}

TEST(XSessionTest, TheServerHasTheMonitorsResolutionAndExtensionsAskedFor) {
  XSessionOptions options = withoutWindowManager();
  // Two monitors side by side fill the 1280 width: 800x800 at the origin and 480x600 at x 800.
  options.monitors = {{{0, 0}, {800, 800}}, {{800, 0}, {480, 600}}};
  options.dpi = 144;
  options.glx = true;
  auto session = XSession::start(options);
  XConnection& x = session->connection();
  EXPECT_EQ(x.monitors(), options.monitors);
  EXPECT_EQ(x.text(x.root(), "RESOURCE_MANAGER"), "Xft.dpi:\t144\n");
  // X-Resource, XInputExtension and XTEST are not in the server's arguments, yet they must be
  // present, because ownerPid and the pointer calls depend on them.
  for (const char* extension : {"Composite", "MIT-SHM", "RANDR", "X-Resource", "XInputExtension", "XTEST", "GLX"}) {
    EXPECT_TRUE(hasExtension(x, extension)) << extension;
  }
  EXPECT_THAT(session->display(), StartsWith(":"));
  EXPECT_EQ(session->environment().at("DISPLAY"), session->display());
}

TEST(XSessionTest, AProgramThatCannotStartIsNamedWithWhatItPrinted) {
  XSessionOptions options;
  // A screen of width 0 makes Xvfb exit before it reports a display.
  options.width = 0;
  try {
    XSession::start(options);
    FAIL() << "a screen of width 0 started";
  } catch (const std::runtime_error& error) {
    // The message must give the exit status rather than "is running", and include the server's own
    // fatal error from its log.
    EXPECT_THAT(error.what(), AllOf(StartsWith("Xvfb did not report its display (it "),
                                    Not(HasSubstr("(it is running)")), HasSubstr("; it printed:\n"),
                                    HasSubstr("Fatal server error")));
  }
  // A program that cannot be found fails at start, with an exception, and not later as an exit
  // status.
  EXPECT_THROW(ChildProcess::start({"no-such-program-here"}, {}), std::runtime_error);
}

// ---------------------------------------------------------------------------------------------
// The test client's commands, read back with xcb

class TestClientCommandsTest : public ::testing::Test {
 protected:
  // The members are built in declaration order: x refers to the session's connection, and client,
  // destroyed first, ends before the session.
  explicit TestClientCommandsTest(XSessionOptions options = {})
      : session(XSession::start(std::move(options))), x(session->connection()), client(*session) {}

  std::unique_ptr<XSession> session;
  XConnection& x;
  TestClient client;
};

class TestClientWithoutWindowManagerTest : public TestClientCommandsTest {
 protected:
  TestClientWithoutWindowManagerTest() : TestClientCommandsTest(withoutWindowManager()) {}
};

TEST_F(TestClientCommandsTest, NewMapsAWindowWithItsSizeNamesClassProcessProtocolsIconAndColour) {
  // The title mixes non-ASCII letters, an emoji and a double space, to show it is neither
  // re-encoded nor trimmed.
  const xcb_window_t window = client.newWindow(240, 160, 0x3366cc, "normal", "Grüße 🎉  two spaces");
  ASSERT_TRUE(session->waitFor([&] { return x.isViewable(window) && isListed(x, window); }, kDeadline));
  const Rect frame = *x.frame(window);
  EXPECT_EQ(frame.size, (Size{240, 160}));
  EXPECT_EQ(windowTypeName(x, window), "_NET_WM_WINDOW_TYPE_NORMAL");
  EXPECT_EQ(x.text(window, "_NET_WM_NAME"), "Grüße 🎉  two spaces");
  EXPECT_EQ(x.text(window, "WM_NAME"), "Grüße 🎉  two spaces");
  EXPECT_EQ(x.property(window, "_NET_WM_NAME")->type, x.atom("UTF8_STRING"));
  // Instance and class are each NUL-terminated, 20 + 1 + 17 + 1 = 39 bytes. The explicit length is
  // needed because the literal would otherwise stop at the first NUL.
  EXPECT_EQ(x.text(window, "WM_CLASS"), std::string("lumora-x-test-client\0LumoraXTestClient\0", 39));
  EXPECT_THAT(x.items(window, "_NET_WM_PID"), ElementsAre(static_cast<std::uint32_t>(client.pid())));
  // The buffer is zeroed and one byte is held back, so the name stays terminated even if
  // gethostname truncates it.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_EQ(x.text(window, "WM_CLIENT_MACHINE"), host);
  EXPECT_THAT(x.items(window, "WM_PROTOCOLS"), ElementsAre(x.atom("WM_DELETE_WINDOW")));
  const auto icon = x.items(window, "_NET_WM_ICON");
  // The icon is width and height followed by 32*32 ARGB pixels, 1026 items in all; every pixel is
  // the opaque window colour.
  ASSERT_EQ(icon.size(), 2u + 32 * 32);
  EXPECT_THAT(std::vector<std::uint32_t>(icon.begin(), icon.begin() + 2), ElementsAre(32u, 32u));
  EXPECT_THAT(std::vector<std::uint32_t>(icon.begin() + 2, icon.end()), Each(0xff3366ccu));
  const Image screen = session->screenshot();
  // The centre and both opposite corners are checked. maxX() - 1 and maxY() - 1 address the last
  // pixel inside the window.
  EXPECT_EQ(pixelAt(screen, frame.midX(), frame.midY()), 0x3366ccu);
  EXPECT_EQ(pixelAt(screen, frame.minX(), frame.minY()), 0x3366ccu);
  EXPECT_EQ(pixelAt(screen, frame.maxX() - 1, frame.maxY() - 1), 0x3366ccu);
}

TEST_F(TestClientCommandsTest, NewSetsEachWindowTypeAndClassSetsTheClassOfLaterWindows) {
  // Every type the client accepts is tried; a name like "dialog" is expected as
  // _NET_WM_WINDOW_TYPE_DIALOG.
  for (std::string type : {"normal", "dialog", "utility", "splash", "toolbar", "menu", "dock", "desktop"}) {
    const xcb_window_t window = client.newWindow(50, 50, 0x000000, type, type);
    std::string expected = "_NET_WM_WINDOW_TYPE_" + type;
    std::transform(expected.begin(), expected.end(), expected.begin(),
                   [](char ch) { return static_cast<char>(std::toupper(static_cast<unsigned char>(ch))); });
    EXPECT_EQ(windowTypeName(x, window), expected);
  }
  // The class command changes only windows made afterwards; those made earlier keep their class.
  client.command("class other-instance OtherClass");
  const xcb_window_t window = client.newWindow(50, 50, 0x000000, "normal", "Other");
  // 14 + 1 + 10 + 1 = 26 bytes: instance and class, each with its NUL.
  EXPECT_EQ(x.text(window, "WM_CLASS"), std::string("other-instance\0OtherClass\0", 26));
}

// Without a window manager: openbox spends seconds of processor time on a title of 4 MiB.
TEST_F(TestClientWithoutWindowManagerTest, TitleCommandsSetTheNamesTheySay) {
  // Without a window manager nothing intercepts the client's requests, so each result can be read
  // back as soon as the command is answered, with no waitFor.
  const xcb_window_t window = client.newWindow(100, 100, 0xffffff, "normal", "Before");
  const std::string id = hexId(window);

  client.command("title " + id + " Après");
  EXPECT_EQ(x.text(window, "_NET_WM_NAME"), "Après");
  EXPECT_EQ(x.text(window, "WM_NAME"), "Après");

  // The latin1 command sets WM_NAME alone, typed STRING, and leaves the earlier _NET_WM_NAME as it
  // was.
  client.command("title-latin1 " + id + " 4170e87300");
  EXPECT_EQ(x.text(window, "WM_NAME"), std::string("Ap\xe8s\0", 5));
  EXPECT_EQ(x.property(window, "WM_NAME")->type, XCB_ATOM_STRING);
  EXPECT_EQ(x.text(window, "_NET_WM_NAME"), "Après") << "WM_NAME alone";

  // Bytes that are not valid UTF-8 are still stored byte for byte under the UTF8_STRING type.
  client.command("title-bytes " + id + " 41c3ff28fe");
  EXPECT_EQ(x.text(window, "_NET_WM_NAME"), "A\xc3\xff\x28\xfe");
  EXPECT_EQ(x.property(window, "_NET_WM_NAME")->type, x.atom("UTF8_STRING"));

  // 4194304 bytes is 4 MiB, filled with the alphabet repeated, as the first 28 bytes show.
  client.command("title-size " + id + " 4194304");
  const auto huge = x.text(window, "_NET_WM_NAME");
  ASSERT_TRUE(huge.has_value());
  EXPECT_EQ(huge->size(), 4194304u);
  EXPECT_EQ(huge->substr(0, 28), "abcdefghijklmnopqrstuvwxyzab");

  client.command("rename-storm " + id + " 40 200");
  client.sync();  // answered during the storm
  // The renames go on after the command is answered, so the final name "storm 40", the 40th, is
  // waited for.
  EXPECT_TRUE(session->waitFor([&] { return x.text(window, "_NET_WM_NAME") == "storm 40"; }, kDeadline));
  EXPECT_EQ(x.text(window, "WM_NAME"), "storm 40");
}

TEST_F(TestClientWithoutWindowManagerTest, GeometryCommandsPlaceTheWindowAndColourRepaintsIt) {
  const xcb_window_t window = client.newWindow(100, 100, 0xff0000, "normal", "Moving");
  const std::string id = hexId(window);

  client.command("move " + id + " 30 40");
  EXPECT_EQ(x.frame(window), (Rect{{30, 40}, {100, 100}}));
  client.command("resize " + id + " 200 150");
  EXPECT_EQ(x.frame(window), (Rect{{30, 40}, {200, 150}}));
  client.command("geometry " + id + " -50 60 70 80");
  EXPECT_EQ(x.frame(window), (Rect{{-50, 60}, {70, 80}}));
  client.command("geometry " + id + " -100000 100000 0 99999999");
  // Each value is clamped to what the protocol carries: -100000 to -32768, 100000 to 32767, width
  // 0 up to 1, and height 99999999 down to 65535.
  EXPECT_EQ(x.frame(window), (Rect{{-32768, 32767}, {1, 65535}})) << "clamped to what the protocol carries";

  client.command("geometry " + id + " 10 10 50 50");
  client.command("color " + id + " 00ff80");
  // (35, 35) lies inside the window, which now covers 10 to 60 on both axes.
  EXPECT_EQ(pixelAt(session->screenshot(), 35, 35), 0x00ff80u);
  // Item 2 is the first pixel, right after width and height, so the icon was redrawn in the new
  // colour.
  EXPECT_EQ(x.items(window, "_NET_WM_ICON").at(2), 0xff00ff80u) << "the icon follows the colour";
}

// Without a window manager: openbox replaces an icon it cannot use with a default icon of its own.
TEST_F(TestClientWithoutWindowManagerTest, HostilePropertiesAreSetAsGiven) {
  const xcb_window_t window = client.newWindow(100, 100, 0x000000, "normal", "Hostile");
  const std::string id = hexId(window);

  // A name property with a CARDINAL type and format 32 is stored as given rather than refused.
  client.command("prop " + id + " _NET_WM_NAME CARDINAL 32 0100000002000000");
  const auto name = x.property(window, "_NET_WM_NAME");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->type, XCB_ATOM_CARDINAL);
  EXPECT_EQ(name->format, 32);
  EXPECT_THAT(name->items(), ElementsAre(1u, 2u));
  // A property with no bytes reads as an empty string, not as absent.
  client.command("prop " + id + " LUMORA_EMPTY STRING 8");
  EXPECT_EQ(x.text(window, "LUMORA_EMPTY"), "");

  // The declared size is far larger than the data, which holds only six items.
  client.command("icon-declared " + id + " 10000 10000");
  const auto icon = x.items(window, "_NET_WM_ICON");
  ASSERT_EQ(icon.size(), 6u);
  EXPECT_THAT(std::vector<std::uint32_t>(icon.begin(), icon.begin() + 2), ElementsAre(10000u, 10000u));

  // The pid is stored as given, even though it is not the client's own.
  client.command("pid-prop " + id + " 1");
  EXPECT_THAT(x.items(window, "_NET_WM_PID"), ElementsAre(1u));
}

TEST_F(TestClientCommandsTest, StateCommandsIconifyWithdrawMapAndDestroy) {
  const xcb_window_t window = client.newWindow(100, 100, 0x804000, "normal", "Stateful");
  const std::string id = hexId(window);
  // WM_STATE 1, normal, shows that openbox has managed the window before its state is changed.
  ASSERT_TRUE(session->waitFor([&] { return wmState(x, window) == 1; }, kDeadline));

  client.command("iconify " + id);
  EXPECT_TRUE(session->waitFor([&] { return wmState(x, window) == 3; }, kDeadline));
  EXPECT_THAT(x.items(window, "_NET_WM_STATE"), Contains(x.atom("_NET_WM_STATE_HIDDEN")));
  client.command("map " + id);
  EXPECT_TRUE(session->waitFor([&] { return wmState(x, window) == 1 && x.isViewable(window); }, kDeadline));

  // Unmapping withdraws the window: it leaves the client list and its WM_STATE reads 0.
  client.command("unmap " + id);
  EXPECT_TRUE(session->waitFor([&] { return !isListed(x, window); }, kDeadline)) << "withdrawn";
  EXPECT_EQ(wmState(x, window), 0u);
  client.command("map " + id);
  EXPECT_TRUE(session->waitFor([&] { return isListed(x, window); }, kDeadline));

  client.command("destroy " + id);
  // exists needs no wait, because destroy is answered after the server has handled it.
  EXPECT_FALSE(x.exists(window));
  EXPECT_TRUE(session->waitFor([&] { return !isListed(x, window); }, kDeadline));
}

TEST_F(TestClientCommandsTest, ACloseRequestDestroysTheWindowWithoutAWord) {
  const xcb_window_t window = client.newWindow(100, 100, 0x000080, "normal", "Closable");
  // data32[1] carries the timestamp. With an empty event mask, the event goes to the client that
  // created the window.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = x.atom("WM_PROTOCOLS");
  message.data.data32[0] = x.atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(x.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  x.sync();
  EXPECT_TRUE(session->waitFor([&] { return !x.exists(window); }, kDeadline));
  EXPECT_EQ(client.answer("sync"), "ok") << "the next answer is the next command's";
}

TEST_F(TestClientCommandsTest, ManyMakesNumberedWindows) {
  // The answer is the hex ids of the first and last new window, separated by a space; the windows
  // are titled "Batch of 1" to "Batch of 30".
  const std::string answer = client.command("many 30 60 40 aabbcc Batch of");
  const auto space = answer.find(' ');
  const auto first = static_cast<xcb_window_t>(std::stoul(answer.substr(0, space), nullptr, 16));
  const auto last = static_cast<xcb_window_t>(std::stoul(answer.substr(space + 1), nullptr, 16));
  EXPECT_EQ(x.text(first, "_NET_WM_NAME"), "Batch of 1");
  EXPECT_EQ(x.text(last, "_NET_WM_NAME"), "Batch of 30");
  // The probe window is destroyed during start, so the client list holds exactly these 30 windows.
  EXPECT_TRUE(session->waitFor([&] { return x.clientList().size() == 30; }, kDeadline));
}

TEST_F(TestClientCommandsTest, MistakesAreAnsweredWithAnErrorAndTheClientGoesOn) {
  const std::string id = hexId(client.newWindow(100, 100, 0x000000, "normal", "Target"));
  const std::string newUsage = "error usage: new <width> <height> <rrggbb> <type> <title...> ";
  const std::string propUsage = "error usage: prop <id> <name> <type> <8|16|32> <hex bytes> ";
  struct Case {
    std::string line;
    std::string answer;
  };
  const std::vector<Case> cases{
      {"", "error empty command"},
      {"jump 0x1", "error unknown command 'jump' (--help lists them)"},
      {"new 100 100 ff0000", newUsage + "(an argument is missing)"},
      {"new 100 100 red normal T", newUsage + "('red' is not a colour rrggbb)"},
      {"new 0 100 ff0000 normal T", newUsage + "(0 is not within 1 to 65535)"},
      {"new 100 100 ff0000 popup T",
       newUsage + "('popup' is not a window type (normal, dialog, utility, splash, toolbar, menu, dock, desktop))"},
      {"move 123 1 2", "error usage: move <id> <x> <y> ('123' is not a 0x-prefixed window id)"},
      {"move " + id + " 1", "error usage: move <id> <x> <y> (an argument is missing)"},
      {"move " + id + " 1 2 3", "error usage: move <id> <x> <y> ('3' is one argument too many)"},
      {"title 0x7fffff0 Nobody", "error BadWindow 0x7fffff0"},
      {"iconify 0x7fffff0", "error BadWindow 0x7fffff0"},
      {"rename-storm 0x7fffff0 3 10", "error BadWindow 0x7fffff0"},
      {"title-bytes " + id + " 4", "error usage: title-bytes <id> <hex bytes> ('4' is not whole bytes of hex)"},
      {"prop " + id + " X STRING 12 00", propUsage + "(the format is 8, 16 or 32)"},
      {"prop " + id + " X CARDINAL 32 000000", propUsage + "(the bytes are not whole items of 32 bits)"},
  };
  // Each mistake gets exactly one error line, and the client keeps reading; the final sync shows
  // no stray lines are left.
  for (const Case& c : cases) EXPECT_EQ(client.answer(c.line), c.answer) << c.line;
  EXPECT_EQ(client.answer("sync"), "ok");
}

TEST_F(TestClientCommandsTest, QuitAndTheEndOfInputEndTheClientWell) {
  // quit is answered before the client exits with status 0.
  EXPECT_EQ(client.answer("quit"), "ok");
  EXPECT_EQ(client.process().waitForExit(kDeadline), 0);

  TestClient second(*session);
  second.newWindow(10, 10, 0x000000, "normal", "Last");
  // Closing the client's input ends it cleanly as well.
  second.process().closeInput();
  EXPECT_EQ(second.process().waitForExit(kDeadline), 0);

  // The help text goes to the program's log, which logTail reads back.
  ChildProcess& help = session->spawn({testClientExecutable(), "--help"});
  EXPECT_EQ(help.waitForExit(kDeadline), 0);
  EXPECT_THAT(help.logTail(), AllOf(StartsWith("usage: lumora-x-test-client [--help]\n"),
                                    HasSubstr("  rename-storm <id> <count> <per-second>\n")));
}

TEST_F(TestClientCommandsTest, AKilledClientsWindowsGoAway) {
  const xcb_window_t window = client.newWindow(50, 50, 0x000000, "normal", "Killed");
  ASSERT_TRUE(session->waitFor([&] { return isListed(x, window); }, kDeadline));
  const pid_t pid = client.pid();
  client.kill();
  EXPECT_TRUE(processIsGone(pid));
  // The server removes a client's windows when its connection closes, so both the list entry and
  // the window go.
  EXPECT_TRUE(session->waitFor([&] { return !isListed(x, window) && !x.exists(window); }, kDeadline));
  // Once the client is dead, a command fails with an exception instead of waiting for an answer.
  EXPECT_THROW(client.command("sync"), std::runtime_error);
}

TEST_F(TestClientCommandsTest, LosingTheServerEndsTheClientWithOneLine) {
  const xcb_window_t window = client.newWindow(10, 10, 0x000000, "normal", "Doomed");
  // Passing a window's id closes the connection of the client that created that window.
  xcb_kill_client(x.get(), window);  // the server closes the client's connection
  x.sync();
  const auto status = client.process().waitForExit(kDeadline);
  ASSERT_TRUE(status.has_value());
  // Losing the server ends the client with status 1 and a single line on its error output.
  EXPECT_EQ(describeWaitStatus(*status), "exited with status 1");
  EXPECT_EQ(client.errorOutput(), "lumora-x-test-client: lost the connection to the X server\n");
}

}  // namespace
}  // namespace lumora::platform::x11::testing
