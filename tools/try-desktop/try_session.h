#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/x11/testing/test_client.h"
#include "platform/x11/testing/x_session.h"

namespace lumora::tools {

// What a try session shows: Lumora beside a real dock, with a few real clients
// to preview.
struct TrySessionOptions {
  platform::x11::testing::XSessionOptions session;
  bool largePreview = false;  // the large preview on prolonged hover switched on
};

// An X session with openbox, a dock, two windows of lumora-x-test-client (solid
// colours), two xterms, and Lumora itself, started as a person starts it: with
// no arguments.
class TrySession {
 public:
  explicit TrySession(const TrySessionOptions& options);
  ~TrySession();

  platform::x11::testing::XSession& session() { return *session_; }
  pid_t lumoraPid() const { return lumora_->pid(); }
  bool lumoraRuns() { return lumora_->running(); }
  // What Lumora printed so far, its last lines.
  std::string lumoraOutput() const { return lumora_->logTail(); }

  // The dock's button of the test client's windows (as the dock publishes it on
  // them), once it is shown on screen.
  std::optional<platform::Rect> clientButton();
  // Lumora's windows that show now, in stacking order.
  std::vector<platform::Rect> lumoraWindows();

  void movePointer(platform::Point point);

 private:
  void startTerminal(const std::string& geometry, const std::string& title);

  std::unique_ptr<platform::x11::testing::XSession> session_;
  std::unique_ptr<platform::x11::testing::TestClient> client_;
  std::vector<xcb_window_t> clientWindows_;
  platform::x11::testing::ChildProcess* lumora_ = nullptr;
};

}  // namespace lumora::tools
