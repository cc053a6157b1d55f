#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/x11/testing/child_process.h"
#include "platform/x11/testing/x_connection.h"

namespace lumora::platform::x11::testing {

enum class Dock { none, tint2, plank };
enum class DockEdge { bottom, left };

struct XSessionOptions {
  int width = 1280;  // the Xvfb screen, depth 24
  int height = 800;
  std::vector<Rect> monitors;  // RandR monitors splitting the screen; empty: one, the whole screen
  bool windowManager = true;   // openbox
  Dock dock = Dock::none;
  DockEdge dockEdge = DockEdge::bottom;
  bool dockAutohide = false;   // the dock hides until the pointer reaches its edge
  bool tint2Systray = false;   // tint2 also holds a system tray
  int dpi = 96;                // Xft.dpi in RESOURCE_MANAGER, and the screen's
  bool glx = false;            // Mesa's GLX in Xvfb: loading it takes about half a second per session
  // Xephyr in a window on the display this program runs on, for a person to use, instead of Xvfb.
  bool nested = false;
};

// A real X session of a test's own: Xvfb (or a nested Xephyr) on a free display, a window manager and a dock, each
// configured from a scratch home folder that the session removes at its end. Processes are
// started and ended by pid; ending the session ends every process it started, whatever happened.
class XSession {
 public:
  // Returns once the window manager manages windows and the dock's window shows; throws
  // std::runtime_error saying which program failed and what it printed.
  static std::unique_ptr<XSession> start(XSessionOptions options = {});
  // The programs a session of `options` needs that this machine cannot run (scripts/setup.sh
  // installs them all); empty when it can start one.
  static std::vector<std::string> missingPrograms(const XSessionOptions& options);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  const XSessionOptions& options() const { return options_; }
  const std::string& display() const { return display_; }
  // What the session's programs get on top of the test's environment: DISPLAY, HOME and the XDG
  // folders in the scratch folder, the session bus when there is one.
  std::map<std::string, std::string> environment() const { return environment_; }
  // The whole environment a program of the session gets: the test's own, less what would lead to
  // another desktop, with the session's variables and then `overrides` on top.
  std::vector<std::string> programEnvironment(const std::map<std::string, std::string>& overrides = {}) const;
  const std::filesystem::path& scratchFolder() const { return scratch_; }
  // The fixture's own connection to the server.
  XConnection& connection() { return *connection_; }

  // Starts a program in the session (its output goes to a log in the scratch folder). The session
  // ends it at its end if it still runs; the test may end it before.
  ChildProcess& spawn(const std::vector<std::string>& argv, ChildProcess::Options options = {});

  void stopWindowManager();
  void startWindowManager();
  void stopDock();
  void startDock();
  // Ends the X server itself, as when it crashes or the session ends under a running program; the
  // session's own connection goes first. Nothing of the session can be used afterwards.
  void stopServer();
  // 0 when none runs.
  pid_t windowManagerPid() const;
  pid_t dockPid() const;
  // The dock's mapped window of type _NET_WM_WINDOW_TYPE_DOCK, 0 when there is none.
  xcb_window_t dockWindow();
  // Every process the session started and has not reaped yet, helpers included.
  std::vector<pid_t> processIds() const;

  // Checks `condition` until it holds or the deadline passes, whether it held: again at once after
  // each activity the server reports, and at the latest every few milliseconds (a client window's
  // own properties, a process or a program's output change without it).
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

  // The whole screen as it shows now.
  Image screenshot();
  // The whole screen as a PNG file (ImageMagick's import).
  void saveScreenshot(const std::filesystem::path& png);

 private:
  explicit XSession(XSessionOptions options);
  void startServer();
  void startSessionBus();
  std::unique_ptr<ChildProcess> startProgram(const std::vector<std::string>& argv, const std::string& logName,
                                             ChildProcess::Options options = {});
  // Waits for `ready`; throws naming `process` and its output if it ends first or the deadline passes.
  // The dock's window is mapped and, unless it hides, wholly on the screen.
  bool dockIsShown();
  void awaitReady(ChildProcess& process, const std::string& what, const std::function<bool()>& ready);
  void end();

  XSessionOptions options_;
  std::filesystem::path scratch_;
  std::string display_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<XConnection> connection_;
  std::unique_ptr<ChildProcess> sessionBus_;
  std::unique_ptr<ChildProcess> bamf_;
  std::unique_ptr<ChildProcess> windowManager_;
  std::unique_ptr<ChildProcess> dock_;
  std::list<std::unique_ptr<ChildProcess>> spawned_;
};

}  // namespace lumora::platform::x11::testing
