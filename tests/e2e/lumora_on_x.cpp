/*
 * Drives a real lumora process on a test X session for end-to-end tests. The constructor starts
 * the session and spawns the program with Qt aimed at that session. On a failed test, the
 * destructor prints the program's output and can save a screenshot before ending it. Queries read
 * X properties (active window, stacking, state, frame extents, icon geometry) and find lumora's
 * panel by its WM_CLASS. Card checks recompute the expected card layout with app::cardGrid and
 * sample a screenshot for each window's colour, polling through the session's waitFor until its
 * deadline.
 */
#include "tests/e2e/lumora_on_x.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "app/preview/card_geometry.h"

namespace lumora::tests {
namespace {

namespace xt = platform::x11::testing;

// Qt's WM_CLASS for every window of the program: instance "lumora", class the application id, each
// ended by a zero byte.
constexpr char kLumoraClassBytes[] = "lumora\0" LUMORA_APP_ID;
// The length comes from sizeof, so the view keeps the inner zero byte and the closing one. A view
// built from the pointer alone would stop at the first zero.
constexpr std::string_view kLumoraClass(kLumoraClassBytes, sizeof kLumoraClassBytes);
// More than a test's run prints.
constexpr std::size_t kWholeOutput = 16u << 20;
constexpr std::chrono::milliseconds kNudgeInterval{250};
// With a 250 ms interval, every 12th nudge (about every 3 s) first takes the pointer off the icon.
constexpr int kNudgesBeforeReentry = 12;
// Lumora's default thumbnail size, in points.
constexpr double kThumbnailWidth = 200;
constexpr double kThumbnailHeight = 130;

// The panel's layout for windows whose frames are in device pixels, in points.
app::CardGrid gridFor(const std::vector<platform::Rect>& windowFrames, double scale) {
  std::vector<platform::Rect> points;
  for (const platform::Rect& frame : windowFrames) {
    // Device pixels become points by dividing by scale; an 800-pixel width at scale 2 gives 400.
    points.push_back({{frame.minX() / scale, frame.minY() / scale}, {frame.size.width / scale, frame.size.height / scale}});
  }
  return app::cardGrid(points, kThumbnailWidth, kThumbnailHeight);
}

}  // namespace

LumoraOnX::LumoraOnX(xt::XSessionOptions options, const std::map<std::string, std::string>& environment)
    : session_(xt::XSession::start(std::move(options))) {
  // Qt on this session's X server at the scale asked for, whatever the test's own environment says.
  std::map<std::string, std::string> variables{{"QT_QPA_PLATFORM", "xcb"}, {"QT_SCALE_FACTOR", "1"}};
  // The caller's entries override these defaults, QT_SCALE_FACTOR included.
  for (const auto& [name, value] : environment) variables[name] = value;
  xt::ChildProcess::Options process;
  process.environment = session_->programEnvironment(variables);
  // lumora_ keeps the address of the object spawn returns, so it is valid only while that object
  // lives.
  lumora_ = &session_->spawn({LUMORA_EXECUTABLE}, std::move(process));
}

LumoraOnX::~LumoraOnX() {
  if (::testing::Test::HasFailure()) {
    std::cerr << "lumora " << lumora_->describeStatus() << "; it printed:\n" << output() << std::endl;
    if (const char* folder = std::getenv("LUMORA_X_SESSION_SCREENSHOTS")) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::string name = std::string(test->test_suite_name()) + "." + test->name();
      // Parameterised test names contain '/', which would otherwise be read as folders in the file
      // name.
      std::replace(name.begin(), name.end(), '/', '_');
      // A screenshot error is only printed, so the destructor still goes on to end lumora.
      try {
        std::filesystem::create_directories(folder);
        session_->saveScreenshot(std::filesystem::path(folder) / (name + ".png"));
      } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
      }
    }
  }
  lumora_->end();
}

std::string LumoraOnX::output() const { return lumora_->logTail(kWholeOutput); }

int LumoraOnX::linesEqualTo(std::string_view line) const {
  std::istringstream lines(output());
  int count = 0;
  // Only whole lines equal to the text count, and each repeat counts again.
  for (std::string each; std::getline(lines, each);) count += each == line ? 1 : 0;
  return count;
}

xcb_window_t LumoraOnX::panel() {
  for (const xcb_window_t window : x().shownWindowsOf(lumora_->pid())) {
    // The first shown window of lumora's pid with this class is the panel; 0 means none is shown.
    if (x().text(window, "WM_CLASS") == kLumoraClass) return window;
  }
  return 0;
}

xcb_window_t LumoraOnX::hoverUntilPanel(platform::Point point, std::chrono::milliseconds deadline) {
  const auto x0 = static_cast<int>(point.x);
  const auto y0 = static_cast<int>(point.y);
  int nudge = 0;
  auto nextNudge = std::chrono::steady_clock::now();
  xcb_window_t shown = 0;
  waitFor(
      [&] {
        if (std::chrono::steady_clock::now() >= nextNudge) {
          // Now and then the pointer leaves and comes back, as a person does: an application hovered
          // before lumora tracks its windows shows nothing until its icon is entered anew.
          if (++nudge % kNudgesBeforeReentry == 0) x().movePointer(session_->options().width / 2, 1);
          // The x coordinate alternates: x0+1 on odd nudges and x0 on even ones. So each nudge is
          // a real move, also right after the 12th nudge's trip away.
          x().movePointer(x0 + (nudge % 2), y0);
          // The next nudge is scheduled from the last plan, not from now. After a slow poll, the
          // following polls nudge one after another until the schedule catches up.
          nextNudge += kNudgeInterval;
        }
        // shown keeps the last poll's result, so a timeout returns 0.
        return (shown = panel()) != 0;
      },
      deadline);
  return shown;
}

void LumoraOnX::clickAt(platform::Point point) {
  x().movePointer(static_cast<int>(point.x), static_cast<int>(point.y));
  x().click();
}

xcb_window_t LumoraOnX::activeWindow() {
  const auto items = x().items(x().root(), "_NET_ACTIVE_WINDOW");
  // 0 when the property is missing or empty.
  return items.empty() ? 0 : items.front();
}

bool LumoraOnX::stacksAbove(xcb_window_t upper, xcb_window_t lower) {
  const auto stacking = x().items(x().root(), "_NET_CLIENT_LIST_STACKING");  // bottom to top
  const auto place = [&](xcb_window_t w) { return std::find(stacking.begin(), stacking.end(), w) - stacking.begin(); };
  // A missing window gets the index equal to the size. A missing upper fails the first test; a
  // missing lower outranks any present upper. Stacking [A, B] with upper B and lower A gives 1 >
  // 0, so true.
  return place(upper) < static_cast<std::ptrdiff_t>(stacking.size()) && place(upper) > place(lower);
}

std::map<xcb_window_t, platform::Rect> LumoraOnX::cardsShowing(const std::map<xcb_window_t, std::uint32_t>& colours,
                                                               double scale) {
  std::vector<platform::Rect> frames;
  for (const auto& [window, colour] : colours) {
    const auto frame = decoratedFrame(window);
    // If any window has no frame, this returns empty at once, without waiting.
    if (!frame) return {};
    frames.push_back(*frame);
  }
  std::map<xcb_window_t, platform::Rect> cards;
  waitFor([&] {
    // Cleared on each poll, so only cards seen in the same screenshot count.
    cards.clear();
    const xcb_window_t shown = panel();
    const auto frame = shown != 0 ? x().frame(shown) : std::nullopt;
    if (!frame) return false;
    const auto screen = x().captureRoot();
    for (const platform::Rect& area : thumbnailAreas(*frame, frames, scale)) {
      // The inner part of the thumbnail, clear of its corners, the window manager's title bar and the
      // card's buttons.
      const platform::Rect inner{{area.minX() + area.size.width * 0.25, area.minY() + area.size.height * 0.5},
                                 {area.size.width * 0.5, area.size.height * 0.35}};
      for (const auto& [window, colour] : colours) {
        // A window matches when more than 95% of the inner pixels are near its colour. If several
        // areas match, the last one is kept.
        if (shareOfColour(screen, inner, colour) > 0.95) cards[window] = area;
      }
    }
    // Done once every window has matched some area. Two windows matching the same area still count
    // separately.
    return cards.size() == colours.size();
  });
  // On timeout, partial matches are dropped, so callers get all cards or none.
  if (cards.size() != colours.size()) cards.clear();
  return cards;
}

bool LumoraOnX::isMinimized(xcb_window_t window) {
  const auto states = x().items(window, "_NET_WM_STATE");
  return std::find(states.begin(), states.end(), x().atom("_NET_WM_STATE_HIDDEN")) != states.end();
}

std::optional<platform::Rect> LumoraOnX::decoratedFrame(xcb_window_t window) {
  auto inside = x().frame(window);
  const auto extents = x().items(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
  // Without exactly four extents, the frame is returned as it is.
  if (!inside || extents.size() != 4) return inside;
  // Inside at (100,50), 400×300, with extents 2, 2, 20, 2 gives (98,30), 404×322.
  return platform::Rect{{inside->minX() - extents[0], inside->minY() - extents[2]},
                        {inside->size.width + extents[0] + extents[1], inside->size.height + extents[2] + extents[3]}};
}

std::optional<platform::Rect> LumoraOnX::dockButton(xcb_window_t window) {
  std::optional<platform::Rect> button;
  // Polls until the icon geometry is known; on timeout, button stays empty.
  waitFor([&] { return (button = x().iconGeometry(window)).has_value(); });
  // An empty geometry falls back to the dock window's whole frame.
  if (!button || !button->isEmpty()) return button;
  return x().frame(session_->dockWindow());
}

bool LumoraOnX::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  return session_->waitFor(condition, deadline);
}

double shareOfColour(const platform::ImageData& image, const platform::Rect& area, std::uint32_t rgb, int tolerance) {
  const int left = std::max(0, static_cast<int>(std::floor(area.minX())));
  const int top = std::max(0, static_cast<int>(std::floor(area.minY())));
  const int right = std::min(image.width, static_cast<int>(std::ceil(area.maxX())));
  const int bottom = std::min(image.height, static_cast<int>(std::ceil(area.maxY())));
  if (right <= left || bottom <= top) return 0;
  // 0x123456 splits into 0x12, 0x34 and 0x56.
  const int channels[] = {static_cast<int>(rgb >> 16) & 0xff, static_cast<int>(rgb >> 8) & 0xff,
                          static_cast<int>(rgb) & 0xff};
  long matching = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // Row-major RGBA, four bytes per pixel.
      const std::uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4];
      bool near = true;
      for (int c = 0; c < 3; ++c) near = near && std::abs(pixel[c] - channels[c]) <= tolerance;
      matching += near ? 1 : 0;
    }
  }
  // Divides by the clipped pixel count, not by the area that was asked for.
  return static_cast<double>(matching) / (static_cast<double>(right - left) * (bottom - top));
}

std::vector<platform::Rect> thumbnailAreas(const platform::Rect& panel, const std::vector<platform::Rect>& windowFrames,
                                           double scale) {
  std::vector<platform::Rect> areas;
  for (const app::CardGrid::Card& card : gridFor(windowFrames, scale).cards) {
    const double left = std::floor(card.origin.x);
    // Card origins in points are floored, and the top is offset by kPanelChrome. Both are then
    // scaled to device pixels from the panel's top-left. Sizes are scaled without flooring.
    const double top = std::floor(app::kPanelChrome + card.origin.y);
    areas.push_back({{panel.minX() + left * scale, panel.minY() + top * scale},
                     {card.size.width * scale, card.size.height * scale}});
  }
  return areas;
}

platform::Size panelSizeFor(const std::vector<platform::Rect>& windowFrames, double scale) {
  const platform::Size points = gridFor(windowFrames, scale).panelSize;
  // The grid's panel size in points, scaled to device pixels.
  return {points.width * scale, points.height * scale};
}

// Rounded to whole pixels, because the pointer is moved in whole pixels.
platform::Point middle(const platform::Rect& r) { return {std::round(r.midX()), std::round(r.midY())}; }

}  // namespace lumora::tests
