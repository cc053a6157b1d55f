// lumora-try-desktop: Lumora on an X session of its own, beside a real dock and
// real clients.
//   lumora-try-desktop                      a nested X server (Xephyr) in a
//   window on this display lumora-try-desktop --screenshots DIR    headless
//   (Xvfb): rests the pointer on a dock button and
//                                           writes screenshots of the whole X
//                                           screen into DIR
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tools/try-desktop/try_session.h"

namespace {

using namespace std::chrono_literals;
using lumora::platform::Point;
using lumora::platform::Rect;
using lumora::platform::x11::testing::Dock;
using lumora::platform::x11::testing::DockEdge;
using lumora::platform::x11::testing::XSession;
using lumora::tools::TrySession;
using lumora::tools::TrySessionOptions;

volatile std::sig_atomic_t stopRequested = 0;

void require(bool condition, const std::string& what, TrySession& session) {
  if (condition) return;
  throw std::runtime_error(what + "; Lumora printed:\n" + session.lumoraOutput());
}

// The screen's pixels inside `area` (clipped to the screen).
std::vector<std::uint8_t> pixelsIn(XSession& session, const Rect& area) {
  const lumora::platform::ImageData screen = session.connection().captureRoot();
  std::vector<std::uint8_t> pixels;
  const int left = std::max(0, static_cast<int>(area.minX()));
  const int right = std::min(screen.width, static_cast<int>(area.maxX()));
  for (int y = std::max(0, static_cast<int>(area.minY())); y < std::min(screen.height, static_cast<int>(area.maxY()));
       ++y) {
    const auto row = screen.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * screen.width + left) * 4;
    if (right > left) pixels.insert(pixels.end(), row, row + (right - left) * 4);
  }
  return pixels;
}

// Waits until Lumora shows `count` windows and what they show has stopped
// changing (the fade-in done, every thumbnail in); the last of them.
Rect awaitSettledWindows(TrySession& session, std::size_t count, const std::function<void()>& nudge) {
  std::vector<Rect> windows;
  const bool shown = session.session().waitFor(
      [&] {
        windows = session.lumoraWindows();
        if (windows.size() < count) nudge();
        return windows.size() >= count;
      },
      30s);
  require(shown, "Lumora's window did not show", session);
  Rect area = windows.back();
  // Settled: the same pixels for a fifth of a second (longer than a step of any fade).
  std::vector<std::uint8_t> before;
  auto lastChange = std::chrono::steady_clock::now();
  const bool settled = session.session().waitFor(
      [&] {
        std::vector<std::uint8_t> now = pixelsIn(session.session(), area);
        if (now != before) {
          before = std::move(now);
          lastChange = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - lastChange >= 200ms;
      },
      10s);
  require(settled, "Lumora's window kept changing", session);
  return area;
}

// Rests the pointer on the test client's dock button until the panel shows; the
// panel's frame.
Rect hoverClientButton(TrySession& session) {
  std::optional<Rect> button;
  require(session.session().waitFor([&] { return (button = session.clientButton()).has_value(); }, 20s),
          "the dock did not show a button for the test client", session);
  const Point onButton{button->midX(), button->midY()};
  const Point away{session.session().options().width / 2.0, session.session().options().height / 3.0};
  // Lumora starts watching the pointer a moment after it starts: until the
  // panel shows, the pointer leaves the button and comes back now and then.
  int attempt = 0;
  session.movePointer(onButton);
  return awaitSettledWindows(session, 1, [&] {
    if (++attempt % 40 != 0) return;
    session.movePointer(away);
    session.movePointer(onButton);
  });
}

struct Scene {
  std::string file;
  TrySessionOptions options;
};

int writeScreenshots(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  TrySessionOptions tint2;
  tint2.session.dock = Dock::tint2;
  TrySessionOptions plank;
  plank.session.dock = Dock::plank;
  plank.session.dockEdge = DockEdge::left;
  TrySessionOptions large = tint2;
  large.largePreview = true;
  const std::vector<Scene> scenes{
      {"panel-tint2.png", tint2}, {"panel-plank-left.png", plank}, {"large-preview.png", large}};
  for (const Scene& scene : scenes) {
    TrySession session(scene.options);
    const Rect panel = hoverClientButton(session);
    if (scene.options.largePreview) {
      // Onto the first card; the large preview shows over its window after the
      // delay.
      session.movePointer({panel.minX() + panel.size.width / 4, panel.midY()});
      awaitSettledWindows(session, 2, [] {});
    }
    const std::filesystem::path file = folder / scene.file;
    session.session().saveScreenshot(file);
    std::cout << "wrote " << file.string() << std::endl;
  }
  return 0;
}

int runNested() {
  TrySessionOptions options;
  options.session.dock = Dock::tint2;
  options.session.nested = true;
  TrySession session(options);
  std::cout << "Lumora runs on a nested X server (display " << session.session().display()
            << ") in its own window, beside tint2, two xterms and two coloured "
               "windows.\n"
               "Rest the pointer on a task button. Close that window or press "
               "Ctrl-C to end."
            << std::endl;
  std::signal(SIGINT, [](int) { stopRequested = 1; });
  std::signal(SIGTERM, [](int) { stopRequested = 1; });
  // Closing Xephyr's window ends the server, and Lumora with it.
  session.session().waitFor([&] { return stopRequested != 0 || !session.lumoraRuns(); }, std::chrono::hours(24 * 365));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) return runNested();
    if (args.size() == 2 && args[0] == "--screenshots") return writeScreenshots(args[1]);
    std::cerr << "usage: lumora-try-desktop [--screenshots FOLDER]\n";
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "lumora-try-desktop: " << error.what() << "\n";
    return 1;
  }
}
