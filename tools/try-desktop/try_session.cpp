/*
 * Builds the try session's desktop in a fixed order: an X session, two solid-colour test-client
 * windows, two xterms, a defaults file for Lumora, and then Lumora itself. Lumora is spawned last,
 * after its defaults file has been written. The other methods read this session back: the dock
 * button published on the first client window, the frames of Lumora's shown windows found through
 * its process id, and the pointer moved to a whole pixel.
 */
#include "tools/try-desktop/try_session.h"

#include <cmath>
#include <fstream>

namespace lumora::tools {

namespace testing = platform::x11::testing;

namespace {

// Onboarding done, so that the first thing shown is the previews; the large
// preview as asked.
void writeDefaults(const std::filesystem::path& configHome, bool largePreview) {
  // The file goes in a lumora2 folder under the session's XDG_CONFIG_HOME. create_directories
  // makes every missing level of that path.
  const std::filesystem::path file = configHome / "lumora2" / "defaults.json";
  std::filesystem::create_directories(file.parent_path());
  // A temporary ofstream writes the file and closes it in this one statement. The onboarding flag
  // is always true, and only the preview flag varies: largePreview gives "showFullSizePreview":
  // true.
  std::ofstream(file) << "{\n  \"hasCompletedOnboardingV1\": true,\n  \"showFullSizePreview\": "
                      << (largePreview ? "true" : "false") << "\n}\n";
}

}  // namespace

TrySession::TrySession(const TrySessionOptions& options) : session_(testing::XSession::start(options.session)) {
  client_ = std::make_unique<testing::TestClient>(*session_);
  // clientButton asks only about the front of this list, which is this orange window.
  clientWindows_.push_back(client_->newWindow(560, 360, 0xf08a24, "normal", "Orange notes"));
  clientWindows_.push_back(client_->newWindow(480, 320, 0x2a9d8f, "normal", "Teal sketch"));
  startTerminal("72x20+40+30", "xterm: build");
  startTerminal("72x20+620+260", "xterm: logs");
  writeDefaults(session_->environment().at("XDG_CONFIG_HOME"), options.largePreview);
  // spawn returns a reference, and lumora_ keeps its address for lumoraWindows and the header's
  // accessors.
  lumora_ = &session_->spawn({LUMORA_PROGRAM});
}

TrySession::~TrySession() = default;

// A shell whose prompt tells nothing of the machine it runs on.
void TrySession::startTerminal(const std::string& geometry, const std::string& title) {
  // env sets PS1 to a bare "$ " before sh starts, so the prompt shows nothing else.
  session_->spawn({"xterm", "-geometry", geometry, "-title", title, "-e", "env", "PS1=$ ", "sh"});
}

std::optional<platform::Rect> TrySession::clientButton() {
  const std::optional<platform::Rect> button = session_->connection().iconGeometry(clientWindows_.front());
  const auto& screen = session_->options();
  // A rectangle that is empty or reaches past any screen edge counts as not shown yet. For
  // example, on an 800-wide screen a button with maxX 820 gives nullopt, and callers keep polling.
  const bool shown = button && !button->isEmpty() && button->minX() >= 0 && button->minY() >= 0 &&
                     button->maxX() <= screen.width && button->maxY() <= screen.height;
  return shown ? button : std::nullopt;
}

std::vector<platform::Rect> TrySession::lumoraWindows() {
  testing::XConnection& x = session_->connection();
  std::vector<platform::Rect> frames;
  // A window whose frame cannot be read is skipped, so the result can be shorter than
  // shownWindowsOf's list.
  for (xcb_window_t window : x.shownWindowsOf(lumora_->pid())) {
    if (auto frame = x.frame(window)) frames.push_back(*frame);
  }
  return frames;
}

void TrySession::movePointer(platform::Point point) {
  // lround rounds halves away from zero, so 12.5 becomes pixel 13.
  session_->connection().movePointer(static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y)));
}

}  // namespace lumora::tools
