// The engine on a real X session: Xvfb, openbox, a real dock, real clients (our test client and
// xterm). Every test starts its own session and ends exactly what it started.
#include <algorithm>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/actions/window_actions.h"
#include "tests/x11/live_desktop.h"

namespace lumora::tests {
namespace {

namespace xt = platform::x11::testing;
using ::testing::UnorderedElementsAre;
using namespace std::chrono_literals;

// A window without a title reads as "(none)" so title lists and failure messages always have text.
std::string titleOf(const vitrail::CapturedWindow& w) { return w.title().value_or("(none)"); }

std::vector<std::string> titles(const std::vector<vitrail::CapturedWindow>& windows) {
  std::vector<std::string> result;
  for (const auto& w : windows) result.push_back(titleOf(w));
  return result;
}

// Only the dock is chosen; every other session option stays at its default.
xt::XSessionOptions withDock(xt::Dock dock) {
  xt::XSessionOptions options;
  options.dock = dock;
  return options;
}

// The frame X reports for a client window: its inside plus the window manager's extents.
platform::Rect frameOf(xt::XConnection& x, xcb_window_t window) {
  // Returns an empty Rect when X has no frame for the window or the window manager has not yet set
  // all four extents.
  const auto inside = x.frame(window);
  const auto extents = x.items(window, "_NET_FRAME_EXTENTS");
  if (!inside || extents.size() != 4) return {};
  // Extents come as left, right, top, bottom: an inside at (100, 50) of 400×300 with extents 1, 1,
  // 20, 4 gives a frame at (99, 30) of 402×324.
  return {{inside->minX() - extents[0], inside->minY() - extents[2]},
          {inside->size.width + extents[0] + extents[1], inside->size.height + extents[2] + extents[3]}};
}

// The utility window is created but must not be found, so only Alpha, Beta and Term are expected;
// xterm is checked by its own pid and bundle identifier rather than by frame.
TEST(X11Engine, DiscoveryFindsExactlyTheClientWindowsWithTheirTitlesAndFrames) {
  LiveDesktop desktop(withDock(xt::Dock::tint2));
  xt::TestClient client(desktop.session());
  const xcb_window_t alpha = client.newWindow(400, 300, 0xCC2222, "normal", "Alpha");
  const xcb_window_t beta = client.newWindow(300, 220, 0x22AA22, "dialog", "Beta — ünïcode");
  client.newWindow(250, 200, 0x2222CC, "utility", "Palette");  // taskbars skip utility windows
  desktop.session().spawn({"xterm", "-title", "Term", "-geometry", "60x20"});
  // Tracking has not started yet, so this waits through the session rather than the main loop.
  ASSERT_TRUE(desktop.session().waitFor([&] { return desktop.x().clientList().size() >= 5; }, 10s));

  desktop.startTracking();
  // The count is only a lower bound here; the exact set of titles is checked next.
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.windows().size() >= 3; }));
  const auto windows = desktop.windows();
  EXPECT_THAT(titles(windows), UnorderedElementsAre("Alpha", "Beta — ünïcode", "Term"));
  for (const auto& w : windows) {
    if (w.id() == alpha || w.id() == beta) {
      EXPECT_EQ(w.ownerPID(), client.pid()) << titleOf(w);
      EXPECT_EQ(w.bounds(), frameOf(desktop.x(), w.id())) << titleOf(w);
      EXPECT_TRUE(w.isVisible());
    } else {
      EXPECT_NE(w.ownerPID(), client.pid()) << "xterm is an application of its own";
      EXPECT_EQ(w.ownerBundleID(), "debian-xterm");
    }
  }
}

// Each step changes the window through the client and waits for the matching event, so the steps
// run in order and each one depends on the one before it.
TEST(X11Engine, EveryChangeOfAClientWindowIsPublished) {
  LiveDesktop desktop(withDock(xt::Dock::tint2));
  xt::TestClient client(desktop.session());
  const xcb_window_t first = client.newWindow(400, 300, 0xCC2222, "normal", "First");
  const xcb_window_t second = client.newWindow(400, 300, 0x22CC22, "normal", "Second");
  desktop.startTracking();
  ASSERT_TRUE(desktop.runUntil([&] { return desktop.windows().size() == 2; }));

  // Recorded events are cleared after each step, so the next step's check cannot be satisfied by
  // an event an earlier step published.
  const auto expect = [&](const std::string& what, const std::function<bool()>& published) {
    EXPECT_TRUE(desktop.runUntil(published)) << what;
    desktop.forgetEvents();
  };
  // The returned predicate copies id and test, so it stays valid after this helper returns; it
  // scans every event recorded so far for a change of that window that passes the test.
  const auto changed = [&](xcb_window_t id, const std::function<bool(const vitrail::CapturedWindow&)>& test) {
    return [&desktop, id, test] {
      for (const auto& e : desktop.events()) {
        const auto* c = e.as<vitrail::WindowEvent::WindowChanged>();
        if (c != nullptr && c->window.id() == id && test(c->window)) return true;
      }
      return false;
    };
  };
  const auto disappeared = [&](xcb_window_t id) {
    return [&desktop, id] {
      for (const auto& e : desktop.events()) {
        const auto* d = e.as<vitrail::WindowEvent::WindowDisappeared>();
        if (d != nullptr && d->windowID == id) return true;
      }
      return false;
    };
  };

  client.command("title " + xt::hexId(first) + " Renamed");
  expect("retitle", changed(first, [](const auto& w) { return w.title() == "Renamed"; }));
  client.command("move " + xt::hexId(first) + " 300 200");
  // The expected frame is read from X when the check runs, so the comparison follows wherever the
  // window manager actually placed the window.
  expect("move", changed(first, [&](const auto& w) { return w.bounds() == frameOf(desktop.x(), first); }));
  client.command("resize " + xt::hexId(first) + " 500 350");
  // Only the size is compared after a resize, since the window manager may also shift the frame's
  // origin.
  expect("resize", changed(first, [&](const auto& w) { return w.bounds().size == frameOf(desktop.x(), first).size; }));
  client.command("iconify " + xt::hexId(first));
  expect("minimize", changed(first, [](const auto& w) { return w.isMinimized(); }));
  // The record is read after the minimize step, so the restore action gets the window as it now
  // is.
  auto record = desktop.window(first);
  ASSERT_TRUE(record);
  bool restored = false;
  auto restore = runtime::asTask([&]() -> runtime::Task<void> {
    co_await vitrail::actions::restore(*record);
    restored = true;
  });
  // handle keeps the spawned task for the rest of the test; the task itself only runs while expect
  // drives the main loop.
  auto handle = runtime::spawn(desktop.runtime().main(), std::move(restore));
  expect("restore", changed(first, [](const auto& w) { return !w.isMinimized(); }));
  EXPECT_TRUE(restored);
  client.command("destroy " + xt::hexId(first));
  expect("close", disappeared(first));
  const xcb_window_t third = client.newWindow(300, 300, 0x2222CC, "normal", "Third");
  expect("new window", [&] {
    for (const auto& e : desktop.events()) {
      const auto* a = e.as<vitrail::WindowEvent::WindowAppeared>();
      if (a != nullptr && a->window.id() == third) return true;
    }
    return false;
  });
  // Killing the client process must end both of its remaining windows, Second and Third.
  client.kill();
  EXPECT_TRUE(desktop.runUntil([&] { return disappeared(second)() && disappeared(third)(); })) << "process exit";
}

TEST(X11Engine, ACapturedImageShowsTheColourItsClientPainted) {
  LiveDesktop desktop;
  xt::TestClient client(desktop.session());
  const xcb_window_t red = client.newWindow(320, 240, 0xD03020, "normal", "Red");
  client.sync();
  // The capture waits until the backend's store knows the window, otherwise there is nothing to
  // capture yet.
  ASSERT_TRUE(desktop.runUntil([&] {
    return desktop.backend().store().read([&](const platform::x11::DesktopModel& m) { return m.window(red) != nullptr; });
  }));
  // The compositor has the pixels once the window has been drawn.
  platform::Image image;
  ASSERT_TRUE(desktop.runUntil([&] {
    image = desktop.platform().windowServer().createWindowImage({}, 0, red, 0);
    if (!image) return false;
    const auto& p = image->rgba;
    const auto width = static_cast<std::size_t>(image->width);
    // Byte offset of the middle pixel in RGBA rows: for a 10×6 image that is row 3, column 5, so
    // (3 × 10 + 5) × 4 = 140.
    const std::size_t middle = (static_cast<std::size_t>(image->height / 2) * width + width / 2) * 4;
    return p[middle] == 0xD0 && p[middle + 1] == 0x30 && p[middle + 2] == 0x20 && p[middle + 3] == 0xFF;
  })) << "the middle of the image is the client's colour";
  const platform::Rect frame = frameOf(desktop.x(), red);
  // The image covers the decorated frame rather than only the client's inside.
  EXPECT_EQ(image->width, static_cast<int>(frame.size.width)) << "the image is the window with its frame";
  EXPECT_EQ(image->height, static_cast<int>(frame.size.height));

  client.command("iconify " + xt::hexId(red));
  // A minimized window must produce no image at all, not a stale one.
  EXPECT_TRUE(desktop.runUntil([&] { return desktop.platform().windowServer().createWindowImage({}, 0, red, 0) == nullptr; }))
      << "a minimized window has no pixels";
}

// --- The dock ---

struct DockButtonFrame {
  platform::Rect frame;
  std::string url;
};

// Reads the dock through the platform's accessibility view: the application with that bundle
// identifier has lists as children, each list has items, and each item's position and size give
// its frame; an item without a URL gets an empty string.
std::vector<DockButtonFrame> dockButtons(platform::Platform& platform) {
  platform::Accessibility& ax = platform.accessibility();
  std::vector<DockButtonFrame> result;
  for (const auto& app : platform.workspace().runningApplications()) {
    if (app->bundleIdentifier() != "com.apple.dock") continue;
    const auto lists = ax.copyAttributeValue(ax.createApplication(app->processIdentifier()), platform::ax::kChildren);
    // A dock application that offers no children is skipped rather than failing the read.
    if (!lists.ok()) continue;
    for (const auto& list : *lists.value.array()) {
      const auto items = ax.copyAttributeValue(*list.element(), platform::ax::kChildren);
      for (const auto& item : *items.value.array()) {
        const auto position = ax.copyAttributeValue(*item.element(), platform::ax::kPosition);
        const auto size = ax.copyAttributeValue(*item.element(), platform::ax::kSize);
        const auto url = ax.copyAttributeValue(*item.element(), platform::ax::kUrl);
        result.push_back({{*position.value.axValue()->point(), *size.value.axValue()->size()},
                          url.ok() ? url.value.url()->text : ""});
      }
    }
  }
  return result;
}

class X11Dock : public ::testing::TestWithParam<xt::Dock> {};

// The dock's accessibility items must match what the dock itself publishes: one item per distinct
// _NET_WM_ICON_GEOMETRY rectangle, each with a URL.
TEST_P(X11Dock, TheDocksItemsAreTheButtonsTheDockShows) {
  LiveDesktop desktop(withDock(GetParam()));
  xt::TestClient client(desktop.session());
  const xcb_window_t one = client.newWindow(300, 200, 0xCC2222, "normal", "One");
  const xcb_window_t two = client.newWindow(300, 200, 0x22CC22, "normal", "Two");
  desktop.session().spawn({"xterm", "-title", "Term"});
  // The dock publishes where it shows each window (a grouping dock on one window of a group).
  const auto published = [&] {
    // A set, so a grouping dock that publishes one rectangle for several windows counts it once,
    // and only complete four-value rectangles count.
    std::set<std::vector<std::uint32_t>> rects;
    for (xcb_window_t w : desktop.x().clientList()) {
      const auto rect = desktop.x().items(w, "_NET_WM_ICON_GEOMETRY");
      if (rect.size() == 4) rects.insert(rect);
    }
    return rects;
  };
  // plank publishes a new item empty and places it once bamf has matched its application, which a
  // loaded machine can take a while to do.
  ASSERT_TRUE(desktop.session().waitFor([&] { return published().size() >= 2; }, 30s));
  // Counts are compared first because items and rectangles appear at different moments while the
  // dock settles.
  ASSERT_TRUE(desktop.runUntil([&] { return dockButtons(desktop.platform()).size() == published().size(); }))
      << dockButtons(desktop.platform()).size() << " items for " << published().size() << " published rectangles";
  std::set<std::vector<std::uint32_t>> seen;
  for (const auto& button : dockButtons(desktop.platform())) {
    // Stored as x, y, width, height in unsigned form, the same shape as the property's items, so
    // the sets can be compared directly.
    seen.insert({static_cast<std::uint32_t>(button.frame.minX()), static_cast<std::uint32_t>(button.frame.minY()),
                 static_cast<std::uint32_t>(button.frame.size.width), static_cast<std::uint32_t>(button.frame.size.height)});
    EXPECT_FALSE(button.url.empty());
  }
  // Only tint2 is held to exact rectangles; for plank the test checks the count and the URLs.
  if (GetParam() == xt::Dock::tint2) {
    EXPECT_EQ(seen, published()) << "tint2 gives every window its own button";
  }
  (void)one;
  (void)two;
}

// Suite instances are named Tint2 and Plank after the dock they run.
INSTANTIATE_TEST_SUITE_P(Docks, X11Dock, ::testing::Values(xt::Dock::tint2, xt::Dock::plank),
                         [](const ::testing::TestParamInfo<xt::Dock>& p) {
                           return p.param == xt::Dock::tint2 ? std::string("Tint2") : std::string("Plank");
                         });

}  // namespace
}  // namespace lumora::tests
