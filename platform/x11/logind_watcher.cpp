/*
 * Turns systemd-logind signals on the system bus into notifications. The constructor connects,
 * asks logind which session this process belongs to, registers matches for PrepareForSleep and for
 * that session's Lock and Unlock, and then starts a thread that runs the bus. The match handlers
 * run on that thread and post through the two centers held in the Bus's Context. The destructor
 * wakes the thread through a pipe and joins it before the bus is closed.
 */
#include "platform/x11/logind_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include <systemd/sd-bus.h>

namespace lumora::platform::x11 {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";

// Kept inside Bus so the pointer handed to sd-bus stays valid for as long as the connection does.
struct Context {
  NotificationCenter* workspace;
  NotificationCenter* distributed;
};

// PrepareForSleep carries one boolean: true before suspend, false after resume. A message that
// cannot be read is dropped, and returning 0 lets sd-bus go on dispatching.
int onPrepareForSleep(sd_bus_message* message, void* data, sd_bus_error*) {
  int sleeping = 0;
  if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
  auto* context = static_cast<Context*>(data);
  context->workspace->post({sleeping ? notification::kWillSleep : notification::kDidWake, {}});
  return 0;
}

int onLock(sd_bus_message*, void* data, sd_bus_error*) {
  static_cast<Context*>(data)->distributed->post({notification::kScreenIsLocked, {}});
  return 0;
}

int onUnlock(sd_bus_message*, void* data, sd_bus_error*) {
  static_cast<Context*>(data)->distributed->post({notification::kScreenIsUnlocked, {}});
  return 0;
}

}  // namespace

struct LogindWatcher::Bus {
  sd_bus* bus = nullptr;
  Context context{};
  // Pending output is flushed before the connection is released.
  ~Bus() {
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
  }
};

LogindWatcher::LogindWatcher(NotificationCenter& workspace, NotificationCenter& distributed,
                             std::function<void(const std::string& line)> report)
    : workspace_(workspace), distributed_(distributed) {
  auto bus = std::make_unique<Bus>();
  bus->context = {&workspace_, &distributed_};
  const auto unavailable = [&](const std::string& why) {
    if (report) report("[X11] " + why + ": sleep, wake and screen lock will not be reported.");
  };
  if (const int r = sd_bus_open_system(&bus->bus); r < 0) {
    bus->bus = nullptr;
    unavailable(std::string("The system bus is not reachable (") + std::strerror(-r) + ")");
    return;
  }
  // The session this process runs in: the one logind knows for our pid.
  sd_bus_error error{};
  sd_bus_message* reply = nullptr;
  const char* sessionPath = nullptr;
  const int found = sd_bus_call_method(bus->bus, kLogind, kManagerPath, kManager, "GetSessionByPID", &error, &reply, "u",
                                       static_cast<std::uint32_t>(::getpid()));
  if (found < 0) {
    unavailable(std::string("logind does not answer (") + (error.message != nullptr ? error.message : "no reply") + ")");
    sd_bus_error_free(&error);
    return;
  }
  sd_bus_message_read(reply, "o", &sessionPath);
  // Copied before the reply is released, because the path read from it points into the message. A
  // failed read leaves the path null, so the session is empty.
  const std::string session = sessionPath != nullptr ? sessionPath : "";
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);

  // A null slot ties each match to the connection, so the matches end when Bus is destroyed.
  sd_bus_match_signal(bus->bus, nullptr, kLogind, kManagerPath, kManager, "PrepareForSleep", onPrepareForSleep,
                      &bus->context);
  // Without a session path, only sleep and wake are watched.
  if (!session.empty()) {
    sd_bus_match_signal(bus->bus, nullptr, kLogind, session.c_str(), kSession, "Lock", onLock, &bus->context);
    sd_bus_match_signal(bus->bus, nullptr, kLogind, session.c_str(), kSession, "Unlock", onUnlock, &bus->context);
  }
  // Nonblocking, so the destructor's one-byte write cannot stall.
  if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    unavailable("No pipe for the system bus reader");
    return;
  }
  // bus_ is set only here, so isWatching is true only once the reader thread runs. Every earlier
  // return drops the connection along with the local Bus.
  bus_ = std::move(bus);
  thread_ = std::thread([this] { run(); });
}

LogindWatcher::~LogindWatcher() {
  // The byte wakes poll in run; the pipe is closed only after the join.
  if (thread_.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(stopPipe_[1], &byte, 1);
    thread_.join();
  }
  if (stopPipe_[0] >= 0) ::close(stopPipe_[0]);
  if (stopPipe_[1] >= 0) ::close(stopPipe_[1]);
}

void LogindWatcher::run() {
  sd_bus* bus = bus_->bus;
  for (;;) {
    // Drains every message sd-bus already holds before sleeping in poll; a positive return means
    // more may be pending.
    while (sd_bus_process(bus, nullptr) > 0) {
    }
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stopPipe_[0], POLLIN, 0}};
    // An interrupted or failed poll starts the loop again.
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    if (fds[0].revents & (POLLERR | POLLHUP)) return;  // the bus went away
  }
}

}  // namespace lumora::platform::x11
