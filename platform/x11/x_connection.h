#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <xcb/xcb.h>

#include "platform/x11/atoms.h"

namespace lumora::platform::x11 {

// Why the display could not be used, in words for the person who started the program.
class XConnectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XReply = std::unique_ptr<T, FreeDeleter>;

// The extensions the backend uses and what the server has of them.
struct Extensions {
  bool composite = false;  // 0.2 or later: window pixmaps
  bool shm = false;
  bool xinput = false;  // 2.0 or later: raw pointer events
  std::uint8_t xinputOpcode = 0;
  bool res = false;  // 1.2 or later: the process of a client
  bool randr = false;  // 1.5 or later: monitors
  std::uint8_t randrEventBase = 0;
};

// One connection to the X server, shared by the threads of the backend (xcb is thread-safe). Every
// wait for a reply is bounded: a grabbed or hung server costs the caller the time-out, never a hang.
class XConnection {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens `display` (empty: $DISPLAY), interns the atoms and asks for the extensions, in a handful
  // of round trips. Throws XConnectionError saying what is missing.
  static std::unique_ptr<XConnection> open(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* raw() const { return connection_; }
  const xcb_screen_t& screen() const { return *screen_; }
  xcb_window_t root() const { return screen_->root; }
  const Atoms& atoms() const { return atoms_; }
  const Extensions& extensions() const { return extensions_; }
  const std::string& displayName() const { return displayName_; }
  bool hasError() const { return xcb_connection_has_error(connection_) != 0; }
  int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }

  // The reply to request `sequence` (or the X error it caused, through `error`), waiting at most
  // until `deadline`. Null on time-out (the late reply is then discarded), error or a lost connection.
  template <class Reply>
  XReply<Reply> reply(unsigned int sequence, Clock::time_point deadline, XReply<xcb_generic_error_t>* error = nullptr) {
    return XReply<Reply>(static_cast<Reply*>(waitForReply(sequence, deadline, error)));
  }
  // The reply if it has come already (nothing is waited for): the reader thread's pending requests.
  // `ready` tells whether the request is answered (with a reply or an error).
  void* pollReply(unsigned int sequence, bool& ready, XReply<xcb_generic_error_t>* error);

  // The reader thread reads from the socket; waiters learn from it that data came.
  void setReaderRunning(bool running);
  void notifyDataRead();
  // Called by waiters when they are done, since their reading may have queued events the reader's
  // poll did not see. Set by the reader.
  void setWakeReader(std::function<void()> wake);

 private:
  XConnection(xcb_connection_t* connection, int screenNumber, std::string displayName);
  void* waitForReply(unsigned int sequence, Clock::time_point deadline, XReply<xcb_generic_error_t>* error);
  void internAtoms();
  void queryExtensions();

  xcb_connection_t* connection_;
  const xcb_screen_t* screen_ = nullptr;
  std::string displayName_;
  Atoms atoms_;
  Extensions extensions_;

  std::mutex mutex_;
  std::condition_variable dataRead_;
  std::uint64_t reads_ = 0;
  bool readerRunning_ = false;
  std::function<void()> wakeReader_;
};

}  // namespace lumora::platform::x11
