#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/facade/vitrail.h"
#include "platform/x11/testing/test_client.h"
#include "platform/x11/testing/x_session.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_session.h"
#include "runtime/production_runtime.h"

namespace lumora::tests {

// A real X session (Xvfb, openbox, a dock) with the X11 backend behind the seam, real threads and an
// engine of the test's own: what the application runs on, minus the application.
class LiveDesktop {
 public:
  explicit LiveDesktop(platform::x11::testing::XSessionOptions options = {});
  ~LiveDesktop();

  platform::x11::testing::XSession& session() { return *session_; }
  platform::x11::testing::XConnection& x() { return session_->connection(); }
  platform::x11::X11Session& backend() { return *backend_; }
  platform::Platform& platform() { return *platform_; }
  vitrail::Vitrail& engine() { return *engine_; }
  runtime::ProductionRuntime& runtime() { return *runtime_; }

  // Runs the main loop until `condition` holds; false when the deadline passed first.
  bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // Tracking started and its first scan done.
  void startTracking();
  // The engine's windows now (read on the main thread).
  std::vector<vitrail::CapturedWindow> windows();
  std::optional<vitrail::CapturedWindow> window(std::uint32_t id);
  // The window events published so far, oldest first.
  std::vector<vitrail::WindowEvent> events();
  void forgetEvents();
  // Lines the backend reported.
  std::vector<std::string> reports();
  // Set once the backend lost the server.
  bool connectionLost() const { return lost_; }

 private:
  std::unique_ptr<platform::x11::testing::XSession> session_;
  std::unique_ptr<runtime::ProductionRuntime> runtime_ = std::make_unique<runtime::ProductionRuntime>();
  runtime::ScopedRuntime scopedRuntime_{*runtime_};
  std::atomic<bool> lost_{false};
  std::mutex mutex_;
  std::vector<vitrail::WindowEvent> events_;
  std::vector<std::string> reports_;
  std::shared_ptr<platform::x11::X11Session> backend_;
  std::unique_ptr<platform::x11::X11Platform> platform_;
  std::unique_ptr<platform::ScopedPlatform> scopedPlatform_;
  std::shared_ptr<vitrail::Vitrail> engine_;
  runtime::Subscription subscription_;
};

}  // namespace lumora::tests
