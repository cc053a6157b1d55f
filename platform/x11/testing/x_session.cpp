/*
 * Builds a throwaway X session for tests. The constructor prepares a scratch folder with a private
 * home, XDG folders and an environment map, and start writes the files the programs read before
 * starting the X server, a session bus and, when asked, openbox and a dock, waiting for each to be
 * ready before the next. Every program goes through startProgram, which gives it the environment
 * from programEnvironment and a log in the scratch folder, so a failure can be reported with its
 * status and output. waitFor is the loop behind every readiness check, and end releases clients
 * first and the server last, then removes the folder.
 */
#include "platform/x11/testing/x_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "platform/x11/testing/session_files.h"
#include "platform/x11/testing/test_client.h"

// programEnvironment reads the test's own variables from here before dropping some and layering
// the session's on top.
extern char** environ;

namespace lumora::platform::x11::testing {
namespace {

// Long enough for a loaded machine running sanitizer builds; only a failure waits this long.
constexpr std::chrono::seconds kStartDeadline{20};
// The longest pause between two checks in waitFor, for conditions that change without any X event,
// such as a process ending or a log growing.
constexpr std::chrono::milliseconds kRecheckInterval{10};
// How long a program that failed gets to finish ending, so that its end can be told.
constexpr std::chrono::seconds kExitGrace{2};
// Plank sessions start this daemon themselves, and missingPrograms checks for it at this path.
constexpr const char* kBamfDaemon = "/usr/libexec/bamf/bamfdaemon";

// Variables of the test's environment that would lead the session's programs to another desktop.
constexpr std::string_view kDroppedVariables[] = {"WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                                                  "SESSION_MANAGER", "DESKTOP_STARTUP_ID"};

// Parent folders are created first, so callers can name files deep inside a fresh scratch home. A
// write that fails is only noticed on flush; throwing there keeps a session from starting with a
// missing or partial configuration.
void writeFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern string
// itself becomes the folder's path. Two sessions running at once therefore never share a folder.
std::filesystem::path makeScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumora-x-session-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder in /tmp");
  return pattern;
}

// These options serve programs that write one line on descriptor 3: the server writes its display
// number and dbus-daemon its address. The line is read back through report().
ChildProcess::Options reportingOnFd3() {
  ChildProcess::Options options;
  options.reportPipe = true;
  return options;
}

// How a program that failed to start ended (or that it still runs) and what it printed.
std::string failureOf(ChildProcess& process) {
  // The grace period lets a program that is already dying finish, so the message gives its real
  // exit status rather than saying it still runs. A program that is merely slow is described as
  // running.
  process.waitForExit(kExitGrace);
  return "(it " + process.describeStatus() + "); it printed:\n" + process.logTail();
}

// A window of the session's own that tells when a window manager manages windows: it is mapped
// again on each look until the window manager gives it a WM_STATE. Task bars skip it.
class ProbeWindow {
 public:
  // The window is 1x1 at the root's origin and is not mapped here; the first isManaged call maps
  // it. The two skip states keep a dock from giving it a button while openbox starts.
  explicit ProbeWindow(XConnection& x) : x_(x), window_(xcb_generate_id(x.get())) {
    xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, window_, x.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      x.screen().root_visual, 0, nullptr);
    const xcb_atom_t skip[] = {x.atom("_NET_WM_STATE_SKIP_TASKBAR"), x.atom("_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window_, x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, skip);
    constexpr std::string_view name = "Lumora session probe";
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(name.size()), name.data());
  }
  // The sync waits until the server has destroyed the window, so the probe is gone before the
  // session goes on to look for docks or count client windows.
  ~ProbeWindow() {
    xcb_destroy_window(x_.get(), window_);
    x_.sync();
  }
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;

  // Returns true once the window manager has put WM_STATE on the window. Until then each call
  // sends a map request and flushes it without waiting for a reply, so the polling loop stays
  // cheap.
  bool isManaged() {
    if (!x_.items(window_, "WM_STATE").empty()) return true;
    xcb_map_window(x_.get(), window_);
    xcb_flush(x_.get());
    return false;
  }

 private:
  XConnection& x_;
  xcb_window_t window_;
};

// This keeps only the last part of the path, so a program given by its full path still gets a
// short log name.
std::string programName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// No process starts here; the constructor only creates folders and fills the environment map that
// programEnvironment passes to every program.
XSession::XSession(XSessionOptions options) : options_(std::move(options)), scratch_(makeScratchFolder()) {
  const std::filesystem::path home = scratch_ / "home";
  const std::filesystem::path runtime = scratch_ / "runtime";
  environment_ = {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"XDG_STATE_HOME", (home / ".local/state").string()},
      {"XDG_RUNTIME_DIR", runtime.string()},
      {"XDG_SESSION_TYPE", "x11"},
      {"GDK_BACKEND", "x11"},
      // plank reads its settings from a keyfile instead of dconf, which would need a service of its own.
      {"GSETTINGS_BACKEND", "keyfile"},
      // GTK programs would start an accessibility bus of their own.
      {"NO_AT_BRIDGE", "1"},
  };
  // Only HOME and the XDG_*_HOME variables name folders to create. XDG_RUNTIME_DIR fails this name
  // test and is created just below with its own permissions.
  for (const auto& [name, folder] : environment_) {
    if (name == "HOME" || (name.starts_with("XDG_") && name.ends_with("_HOME"))) {
      std::filesystem::create_directories(folder);
    }
  }
  std::filesystem::create_directories(runtime);
  // The runtime folder is restricted to its owner, as the XDG base directory rules require for
  // XDG_RUNTIME_DIR.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // startProgram writes every program's log into this folder.
  std::filesystem::create_directories(scratch_ / "logs");
}

std::unique_ptr<XSession> XSession::start(XSessionOptions options) {
  // The session is held in a unique_ptr before anything can throw, so when a later step fails the
  // destructor's end() stops what already runs and removes the scratch folder.
  std::unique_ptr<XSession> session(new XSession(std::move(options)));
  const XSessionOptions& o = session->options_;
  const std::filesystem::path dataHome = session->environment_.at("XDG_DATA_HOME");
  const std::filesystem::path configHome = session->environment_.at("XDG_CONFIG_HOME");
  const std::filesystem::path icon = dataHome / "icons" / "lumora-x-test-client.svg";
  // Every file is written before any program starts, so each program finds its configuration the
  // first time it reads it.
  writeFile(icon, session_files::testClientIcon());
  writeFile(dataHome / "applications" / "lumora-x-test-client.desktop",
            session_files::testClientDesktopEntry(testClientExecutable(), icon));
  writeFile(configHome / "tint2" / "tint2rc", session_files::tint2Config(o));
  writeFile(configHome / "glib-2.0" / "settings" / "keyfile", session_files::plankSettings(o));
  // An existing launcher folder keeps plank from pinning launchers of its own choice on first start.
  std::filesystem::create_directories(configHome / "plank" / "dock1" / "launchers");

  // The order matters: startServer and startSessionBus put DISPLAY and the bus address into
  // environment_, and the window manager and dock only get them through programEnvironment
  // afterwards.
  session->startServer();
  session->startSessionBus();
  if (o.windowManager) session->startWindowManager();
  if (o.dock != Dock::none) session->startDock();
  return session;
}

XSession::~XSession() { end(); }

std::vector<std::string> XSession::missingPrograms(const XSessionOptions& options) {
  // Xephyr replaces Xvfb for a nested session. The plank dock also needs gdbus to wait for
  // bamfdaemon and the daemon itself, which is listed by its full path.
  std::vector<std::string> needed{options.nested ? "Xephyr" : "Xvfb", "dbus-daemon"};
  if (options.windowManager) needed.emplace_back("openbox");
  if (options.dock == Dock::tint2) needed.emplace_back("tint2");
  if (options.dock == Dock::plank) needed.insert(needed.end(), {"plank", "gdbus", kBamfDaemon});
  std::vector<std::string> missing;
  for (const std::string& program : needed) {
    if (!isRunnable(program)) missing.push_back(program);
  }
  return missing;
}

void XSession::startServer() {
  // The default options give "1280x800".
  const std::string size = std::to_string(options_.width) + "x" + std::to_string(options_.height);
  // -displayfd: the server picks a free display and writes its number to descriptor 3 once it
  // accepts connections.
  std::vector<std::string> argv{"-displayfd", "3", "-dpi", std::to_string(options_.dpi), "+extension", "Composite",
                                "+extension", "MIT-SHM", "+extension", "RANDR",
                                options_.glx ? "+extension" : "-extension", "GLX", "-nolisten", "tcp", "-noreset"};
  ChildProcess::Options reporting = reportingOnFd3();
  if (options_.nested) {
    // Xephyr is a client of the display this program runs on, so it keeps that display's credentials.
    std::map<std::string, std::string> credentials;
    // programEnvironment drops XAUTHORITY from the inherited variables, so it is put back as an
    // override for Xephyr alone, which must still reach the outer display.
    if (const char* authority = std::getenv("XAUTHORITY")) credentials["XAUTHORITY"] = authority;
    reporting.environment = programEnvironment(credentials);
    // Xephyr's -screen takes only the size, while Xvfb's takes a screen number and
    // WIDTHxHEIGHTxDEPTH, for example "0 1280x800x24".
    argv.insert(argv.begin(), {"Xephyr", "-screen", size, "-title", "Lumora 2 on a nested X server", "-no-host-grab"});
  } else {
    argv.insert(argv.begin(), {"Xvfb", "-screen", "0", size + "x24"});
  }
  // The log is named after the program, for example "Xvfb.log".
  server_ = startProgram(argv, argv.front() + ".log", std::move(reporting));
  // No line within the deadline means the server failed to start; a screen of width 0, for
  // example, makes Xvfb exit, and failureOf then adds its exit status and output.
  const auto number = server_->report().readLine(kStartDeadline);
  if (!number) throw std::runtime_error(server_->name() + " did not report its display " + failureOf(*server_));
  // A reported "1" becomes ":1", the DISPLAY value for everything started later.
  display_ = ":" + *number;
  environment_["DISPLAY"] = display_;
  // The fixture's connection opens only after the number arrives, that is, once the server accepts
  // connections.
  connection_ = std::make_unique<XConnection>(display_);
  // Monitors are replaced only when the options list some; an empty list leaves the server's
  // single whole-screen monitor.
  if (!options_.monitors.empty()) connection_->setMonitors(options_.monitors, options_.dpi);
  // With the default 96 dpi this stores "Xft.dpi:\t96\n", so programs that read Xft.dpi agree with
  // the server's -dpi.
  connection_->setRootText("RESOURCE_MANAGER", "STRING", "Xft.dpi:\t" + std::to_string(options_.dpi) + "\n");
}

void XSession::startSessionBus() {
  const std::filesystem::path config = scratch_ / "session-bus.conf";
  writeFile(config, session_files::sessionBusConfig(scratch_ / "runtime" / "bus"));
  sessionBus_ = startProgram({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--print-address=3"},
                             "dbus-daemon.log", reportingOnFd3());
  // The address goes into environment_, so every program started after this joins this bus and not
  // the test's own.
  const auto address = sessionBus_->report().readLine(kStartDeadline);
  if (!address) throw std::runtime_error("dbus-daemon did not report its address " + failureOf(*sessionBus_));
  environment_["DBUS_SESSION_BUS_ADDRESS"] = *address;
}

void XSession::startWindowManager() {
  // Returns at once while a window manager runs, so a second call never starts a second openbox.
  if (windowManager_) return;
  auto process = startProgram({"openbox"}, "openbox.log");
  // openbox announces itself (_NET_SUPPORTING_WM_CHECK) before it has finished starting, and a
  // window mapped in between is never managed: it is ready once it manages a window.
  ProbeWindow probe(*connection_);
  // Ready means both that the check window names itself and that the probe got a WM_STATE. The
  // process is stored only after that, so a failed start leaves windowManager_ empty and the local
  // pointer is destroyed as the exception unwinds.
  awaitReady(*process, "openbox", [&] { return connection_->windowManagerAnswers() && probe.isManaged(); });
  windowManager_ = std::move(process);
}

void XSession::stopWindowManager() {
  // end() comes before reset, so the process has exited when this returns; tests check right away
  // that its pid is gone.
  if (windowManager_) windowManager_->end();
  windowManager_.reset();
}

void XSession::startDock() {
  if (dock_) return;
  std::unique_ptr<ChildProcess> process;
  switch (options_.dock) {
    case Dock::none:
      // A session started without a dock has no dock configuration, so asking it to start one is
      // the caller's mistake.
      throw std::logic_error("the session was started without a dock");
    case Dock::tint2: {
      const std::filesystem::path config = std::filesystem::path(environment_.at("XDG_CONFIG_HOME")) / "tint2/tint2rc";
      process = startProgram({"tint2", "-c", config.string()}, "tint2.log");
      break;
    }
    case Dock::plank:
      // bamfdaemon starts once per session and keeps running across dock restarts.
      if (!bamf_) {
        // plank learns of running applications from bamfdaemon, which the bus would otherwise
        // activate; a dock that starts before it never lays out the first windows' icons.
        bamf_ = startProgram({kBamfDaemon}, "bamfdaemon.log");
        // gdbus wait exits once the name appears on the bus or after the timeout, given in seconds
        // (20).
        auto waiter = startProgram({"gdbus", "wait", "--session", "--timeout", std::to_string(kStartDeadline.count()),
                                    "org.ayatana.bamf"},
                                   "gdbus.log");
        // The daemon counts as ready when the waiter ends; the waiter's exit status then tells
        // whether the name actually appeared.
        awaitReady(*bamf_, "bamfdaemon", [&] { return !waiter->running(); });
        if (waiter->end() != 0) throw std::runtime_error("bamfdaemon did not take its bus name: " + waiter->logTail());
      }
      process = startProgram({"plank"}, "plank.log");
      break;
  }
  // dock_ is set before waiting because dockIsShown, through dockWindow, compares the owner of
  // each window with dock_'s pid.
  dock_ = std::move(process);
  try {
    awaitReady(*dock_, dock_->name(), [&] { return dockIsShown(); });
  } catch (...) {
    // On failure the reset ends the dock and leaves dock_ empty, so a later startDock can try
    // again.
    dock_.reset();
    throw;
  }
}

void XSession::stopServer() {
  // The fixture's own connection closes first, so it never sees its server go away under it.
  connection_.reset();
  server_.reset();
}

void XSession::stopDock() {
  if (dock_) dock_->end();
  dock_.reset();
}

// 0 means no window manager runs; tests read it after a stop.
pid_t XSession::windowManagerPid() const { return windowManager_ ? windowManager_->pid() : 0; }

pid_t XSession::dockPid() const { return dock_ ? dock_->pid() : 0; }

// With no dock process, no window can match the owner test, so the answer is 0 without asking the
// server.
xcb_window_t XSession::dockWindow() {
  if (!dock_) return 0;
  const xcb_atom_t dockType = connection_->atom("_NET_WM_WINDOW_TYPE_DOCK");
  for (xcb_window_t window : connection_->topLevelWindows()) {
    const auto types = connection_->items(window, "_NET_WM_WINDOW_TYPE");
    // A window matches only if it is viewable, its _NET_WM_WINDOW_TYPE list holds the dock type
    // and X-Resource names the dock's pid as its owner. A dock-type window from a test client
    // therefore never matches.
    if (std::find(types.begin(), types.end(), dockType) != types.end() && connection_->isViewable(window) &&
        connection_->ownerPid(window) == dock_->pid()) {
      return window;
    }
  }
  return 0;
}

bool XSession::dockIsShown() {
  const xcb_window_t window = dockWindow();
  if (window == 0) return false;
  // A hiding dock may rest off the screen, so being mapped is enough.
  if (options_.dockAutohide) return true;
  // plank maps its window off the screen and slides it in.
  const auto frame = connection_->frame(window);
  // With a 1280x800 screen, a bottom dock at y 760 to 800 passes. The same dock seen halfway
  // through sliding in, at y 790 to 830, fails until it settles.
  return frame && frame->minX() >= 0 && frame->minY() >= 0 && frame->maxX() <= options_.width &&
         frame->maxY() <= options_.height;
}

std::vector<pid_t> XSession::processIds() const {
  std::vector<pid_t> pids;
  // The session's own programs come first in start order, then the spawned ones in the order they
  // were started. Empty slots, such as a stopped dock, are skipped.
  for (const auto* process : {&server_, &sessionBus_, &bamf_, &windowManager_, &dock_}) {
    if (*process) pids.push_back((*process)->pid());
  }
  for (const auto& process : spawned_) pids.push_back(process->pid());
  return pids;
}

ChildProcess& XSession::spawn(const std::vector<std::string>& argv, ChildProcess::Options options) {
  // The number is the count before the push plus one, and spawned_ only shrinks in end(), so log
  // names such as "xterm-1.log" and "xterm-2.log" never repeat.
  const std::string log = programName(argv.at(0)) + "-" + std::to_string(spawned_.size() + 1) + ".log";
  spawned_.push_back(startProgram(argv, log, std::move(options)));
  return *spawned_.back();
}

bool XSession::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  // The condition is checked before any waiting, so a condition that already holds costs no time.
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    // The time left is rounded up, so 0.3 ms left still waits 1 ms instead of spinning with a zero
    // timeout.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    // Without its server (stopped, or gone) the session has nothing left to wait on.
    if (!connection_ || connection_->isLost()) return condition();
    // The result of awaitActivity is not needed: the condition is checked again either way, and
    // events only make that check come sooner.
    connection_->awaitActivity(std::min(kRecheckInterval, left));
  }
}

Image XSession::screenshot() { return std::make_shared<const ImageData>(connection_->captureRoot()); }

void XSession::saveScreenshot(const std::filesystem::path& png) {
  auto import = startProgram({"import", "-window", "root", png.string()}, "import.log");
  const auto status = import->waitForExit(kStartDeadline);
  if (status != 0) {
    throw std::runtime_error("import could not save the screen to " + png.string() + " (it " +
                             import->describeStatus() + "): " + import->logTail());
  }
}

std::unique_ptr<ChildProcess> XSession::startProgram(const std::vector<std::string>& argv, const std::string& logName,
                                                     ChildProcess::Options options) {
  // Defaults apply only to what the caller left empty, so an environment built with overrides, as
  // for Xephyr, is kept.
  if (options.environment.empty()) options.environment = programEnvironment();
  if (options.log.empty()) options.log = scratch_ / "logs" / logName;
  return ChildProcess::start(argv, std::move(options));
}

void XSession::awaitReady(ChildProcess& process, const std::string& what, const std::function<bool()>& ready) {
  bool isReady = false;
  // The flag is set inside the condition because waitFor also returns true when the process ends;
  // the flag tells the two outcomes apart.
  waitFor([&] { return (isReady = ready()) || !process.running(); }, kStartDeadline);
  if (isReady) return;
  // A process still running timed out and one that ended failed early, for example "openbox ended
  // before it was ready (it ...)". failureOf supplies the part in parentheses and the output.
  const std::string failure = process.running()
                                  ? "was not ready within " + std::to_string(kStartDeadline.count()) + " s "
                                  : "ended before it was ready ";
  throw std::runtime_error(what + " " + failure + failureOf(process));
}

std::vector<std::string> XSession::programEnvironment(const std::map<std::string, std::string>& overrides) const {
  std::map<std::string, std::string> variables;
  // Entries without '=' are skipped, and so are dropped names. In the std::map a later source
  // wins: inherited values, then environment_, then overrides, so the test's own DISPLAY gives way
  // to the session's. The result comes out sorted by name.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const bool dropped = std::find(std::begin(kDroppedVariables), std::end(kDroppedVariables), name) !=
                         std::end(kDroppedVariables);
    if (!dropped && equals != std::string_view::npos) variables[std::string(name)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : environment_) variables[name] = value;
  for (const auto& [name, value] : overrides) variables[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

void XSession::end() {
  // Clients first, the server last, so that no client meets a server that went away.
  while (!spawned_.empty()) spawned_.pop_back();
  // The dock and the window manager are clients of both the server and the bus, so they go before
  // the bus and the server.
  dock_.reset();
  windowManager_.reset();
  bamf_.reset();
  sessionBus_.reset();
  connection_.reset();
  server_.reset();
  std::error_code ignored;
  // The error_code form keeps end(), which runs from the destructor, from throwing when the folder
  // cannot be removed.
  std::filesystem::remove_all(scratch_, ignored);
}

}  // namespace lumora::platform::x11::testing
