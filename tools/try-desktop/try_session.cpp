#include "tools/try-desktop/try_session.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace lumora::tools {

namespace testing = platform::x11::testing;
using namespace std::chrono_literals;

namespace {

// Onboarding done, so that the first thing shown is the previews; the large
// preview as asked.
void writeDefaults(const std::filesystem::path& configHome, bool largePreview) {
  const std::filesystem::path file = configHome / "lumora2" / "defaults.json";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "{\n  \"hasCompletedOnboardingV1\": true,\n  \"showFullSizePreview\": "
                      << (largePreview ? "true" : "false") << "\n}\n";
}

}  // namespace

TrySession::TrySession(const TrySessionOptions& options) : session_(testing::XSession::start(options.session)) {
  client_ = std::make_unique<testing::TestClient>(*session_);
  clientWindows_.push_back(client_->newWindow(560, 360, 0xf08a24, "normal", "Orange notes"));
  clientWindows_.push_back(client_->newWindow(480, 320, 0x2a9d8f, "normal", "Teal sketch"));
  startTerminal("72x20+40+30", "xterm: build");
  startTerminal("72x20+620+260", "xterm: logs");
  writeDefaults(session_->environment().at("XDG_CONFIG_HOME"), options.largePreview);
  lumora_ = &session_->spawn({LUMORA_PROGRAM});
}

TrySession::~TrySession() = default;

// A shell whose prompt tells nothing of the machine it runs on.
void TrySession::startTerminal(const std::string& geometry, const std::string& title) {
  session_->spawn({"xterm", "-geometry", geometry, "-title", title, "-e", "env", "PS1=$ ", "sh"});
}

std::optional<platform::Rect> TrySession::clientButton() {
  const std::vector<std::uint32_t> items =
      session_->connection().items(clientWindows_.front(), "_NET_WM_ICON_GEOMETRY");
  if (items.size() != 4) return std::nullopt;
  // The dock writes CARDINALs, but a dock hidden off an edge writes negative
  // positions.
  const auto coordinate = [](std::uint32_t item) { return static_cast<double>(static_cast<std::int32_t>(item)); };
  const platform::Rect button{{coordinate(items[0]), coordinate(items[1])},
                              {static_cast<double>(items[2]), static_cast<double>(items[3])}};
  const auto& screen = session_->options();
  const bool shown = button.size.width > 0 && button.size.height > 0 && button.origin.x >= 0 && button.origin.y >= 0 &&
                     button.maxX() <= screen.width && button.maxY() <= screen.height;
  return shown ? std::optional(button) : std::nullopt;
}

std::vector<platform::Rect> TrySession::lumoraWindows() {
  testing::XConnection& x = session_->connection();
  std::vector<platform::Rect> frames;
  for (xcb_window_t window : x.topLevelWindows()) {
    if (x.ownerPid(window) != lumora_->pid() || !x.isViewable(window)) continue;
    if (auto frame = x.frame(window)) frames.push_back(*frame);
  }
  return frames;
}

void TrySession::movePointer(platform::Point point) {
  testing::ChildProcess& xdotool = session_->spawn(
      {"xdotool", "mousemove", std::to_string(std::lround(point.x)), std::to_string(std::lround(point.y))});
  if (xdotool.waitForExit(10s) != 0) {
    throw std::runtime_error("xdotool could not move the pointer (it " + xdotool.describeStatus() + ")");
  }
}

}  // namespace lumora::tools
