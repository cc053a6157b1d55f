/*
 * Opens one xcb connection, picks its screen, interns the atoms and checks which extensions the
 * server has, bounding every wait for an answer by a deadline. open() runs the constructor,
 * internAtoms and queryExtensions in that order; the later two send all their requests, flush
 * once, then collect replies against one shared deadline. Later waits share the connection with a
 * reader thread: waitForReply sleeps on the reader's data-read count or polls the socket itself,
 * and on leaving always wakes the reader so events it read get handled.
 */
#include "platform/x11/x_connection.h"

#include <poll.h>

#include <array>
#include <optional>
#include <cstring>
#include <utility>
#include <vector>

#include <xcb/composite.h>
#include <xcb/xcbext.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xinput.h>

namespace lumora::platform::x11 {
namespace {

// Opening waits this long for each batch of answers.
constexpr std::chrono::seconds kOpenTimeout{5};

// The atom macro expands in declaration order; internAtoms stores the answers through the same
// macro, so positions match.
constexpr std::array kAtomNames = {
#define LUMORA_X11_ATOM_NAME(name) #name,
    LUMORA_X11_ATOMS(LUMORA_X11_ATOM_NAME)
#undef LUMORA_X11_ATOM_NAME
};

// Why xcb refused the connection, in words.
std::string connectionFailure(int code, const std::string& display) {
  // An empty display means xcb used DISPLAY, so the message names that variable instead of an
  // empty string.
  const std::string shown = display.empty() ? "the display named by DISPLAY" : "display " + display;
  switch (code) {
    case XCB_CONN_CLOSED_PARSE_ERR: return "cannot open " + shown + ": the display name is not valid";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "cannot open " + shown + ": it has no such screen";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED: return "cannot open " + shown + ": an extension is missing";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "cannot open " + shown + ": out of memory";
    default: return "cannot open " + shown + ": no X server answers there, or it refused the connection";
  }
}

}  // namespace

std::unique_ptr<XConnection> XConnection::open(const std::string& display) {
  int screenNumber = 0;
  // xcb_connect returns a connection object even on failure, so it is checked and disconnected
  // before throwing.
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
  if (const int code = xcb_connection_has_error(connection); code != 0) {
    xcb_disconnect(connection);
    throw XConnectionError(connectionFailure(code, display));
  }
  // The name kept for messages is the given one, else DISPLAY's value, else empty.
  const char* shown = display.empty() ? std::getenv("DISPLAY") : display.c_str();
  std::unique_ptr<XConnection> result(new XConnection(connection, screenNumber, shown != nullptr ? shown : ""));
  result->internAtoms();
  result->queryExtensions();
  return result;
}

XConnection::XConnection(xcb_connection_t* connection, int screenNumber, std::string displayName)
    : connection_(connection), displayName_(std::move(displayName)) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // If the setup lists fewer roots than the screen number, rem reaches 0, e.g. screen 2 on a
  // one-screen server.
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) {
    // A throwing constructor runs no destructor, so the connection must be closed here.
    xcb_disconnect(connection_);
    throw XConnectionError("cannot open display " + displayName_ + ": it has no screen " + std::to_string(screenNumber));
  }
  screen_ = it.data;
}

XConnection::~XConnection() { xcb_disconnect(connection_); }

void XConnection::internAtoms() {
  std::vector<xcb_intern_atom_cookie_t> cookies;
  cookies.reserve(kAtomNames.size());
  for (const char* name : kAtomNames) {
    // Every request goes out before any reply is read, so the whole list costs one round trip
    // rather than one per atom.
    cookies.push_back(xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
  }
  xcb_flush(connection_);
  const auto deadline = Clock::now() + kOpenTimeout;
  std::vector<xcb_atom_t> atoms;
  for (const auto& cookie : cookies) {
    auto answer = reply<xcb_intern_atom_reply_t>(cookie.sequence, deadline);
    // One late reply fails the whole open.
    if (!answer) throw XConnectionError("display " + displayName_ + " did not answer in time");
    atoms.push_back(answer->atom);
  }
  std::size_t i = 0;
#define LUMORA_X11_ATOM_STORE(name) atoms_.name = atoms[i++];
  LUMORA_X11_ATOMS(LUMORA_X11_ATOM_STORE)
#undef LUMORA_X11_ATOM_STORE
}

void XConnection::queryExtensions() {
  for (xcb_extension_t* ext : {&xcb_composite_id, &xcb_shm_id, &xcb_input_id, &xcb_res_id, &xcb_randr_id}) {
    // Prefetching sends all extension queries at once, so the xcb_get_extension_data calls below
    // wait on answers already in flight.
    xcb_prefetch_extension_data(connection_, ext);
  }
  const auto present = [&](xcb_extension_t* ext) -> const xcb_query_extension_reply_t* {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection_, ext);
    return data != nullptr && data->present ? data : nullptr;
  };
  const auto* composite = present(&xcb_composite_id);
  const auto* shm = present(&xcb_shm_id);
  const auto* input = present(&xcb_input_id);
  const auto* res = present(&xcb_res_id);
  const auto* randr = present(&xcb_randr_id);

  // The version queries go out together and are answered together.
  std::optional<xcb_composite_query_version_cookie_t> compositeVersion;
  std::optional<xcb_shm_query_version_cookie_t> shmVersion;
  std::optional<xcb_input_xi_query_version_cookie_t> inputVersion;
  std::optional<xcb_res_query_version_cookie_t> resVersion;
  std::optional<xcb_randr_query_version_cookie_t> randrVersion;
  // The numbers are the versions asked for; the checks below compare the server's answer with the
  // minimum each feature needs.
  if (composite) compositeVersion = xcb_composite_query_version(connection_, 0, 4);
  if (shm) shmVersion = xcb_shm_query_version(connection_);
  if (input) inputVersion = xcb_input_xi_query_version(connection_, 2, 2);
  if (res) resVersion = xcb_res_query_version(connection_, 1, 2);
  if (randr) randrVersion = xcb_randr_query_version(connection_, 1, 5);
  xcb_flush(connection_);
  const auto deadline = Clock::now() + kOpenTimeout;
  if (compositeVersion) {
    auto v = reply<xcb_composite_query_version_reply_t>(compositeVersion->sequence, deadline);
    // Accepts 0.2 or any 1.x; no answer leaves the flag false.
    extensions_.composite = v && (v->major_version > 0 || v->minor_version >= 2);
  }
  if (shmVersion) {
    auto v = reply<xcb_shm_query_version_reply_t>(shmVersion->sequence, deadline);
    extensions_.shm = v != nullptr;
  }
  if (inputVersion) {
    auto v = reply<xcb_input_xi_query_version_reply_t>(inputVersion->sequence, deadline);
    extensions_.xinput = v && v->major_version >= 2;
    // The opcode is stored even when the version check fails.
    extensions_.xinputOpcode = input->major_opcode;
  }
  if (resVersion) {
    auto v = reply<xcb_res_query_version_reply_t>(resVersion->sequence, deadline);
    extensions_.res = v && (v->server_major > 1 || (v->server_major == 1 && v->server_minor >= 2));
  }
  if (randrVersion) {
    auto v = reply<xcb_randr_query_version_reply_t>(randrVersion->sequence, deadline);
    extensions_.randr = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
    // RandR events arrive numbered from this base, so it is kept for matching them.
    extensions_.randrEventBase = randr->first_event;
  }
}

void* XConnection::pollReply(unsigned int sequence, bool& ready, XReply<xcb_generic_error_t>* error) {
  void* answer = nullptr;
  xcb_generic_error_t* failure = nullptr;
  // Nonzero once the request is answered, by a reply or an error; for an error answer stays null.
  ready = xcb_poll_for_reply(connection_, sequence, &answer, &failure) != 0;
  if (error != nullptr) {
    error->reset(failure);
  } else {
    // With nowhere to hand it, the error is freed here.
    std::free(failure);
  }
  return answer;
}

void* XConnection::waitForReply(unsigned int sequence, Clock::time_point deadline, XReply<xcb_generic_error_t>* error) {
  // Whatever this wait reads from the socket may include events; the reader looks for them after.
  struct WakeOnExit {
    XConnection& self;
    // Runs on every return, time-outs and lost connections included; the callback is copied under
    // the lock and called outside it.
    ~WakeOnExit() {
      std::function<void()> wake;
      {
        std::lock_guard lock(self.mutex_);
        wake = self.wakeReader_;
      }
      if (wake) wake();
    }
  } wakeOnExit{*this};

  for (;;) {
    std::uint64_t readsBefore = 0;
    bool reader = false;
    {
      std::lock_guard lock(mutex_);
      // Sampled before polling, so data the reader reads between the poll and the wait still
      // changes the count and ends the wait at once.
      readsBefore = reads_;
      reader = readerRunning_;
    }
    bool ready = false;
    void* answer = pollReply(sequence, ready, error);
    if (ready) return answer;
    // A broken connection never answers, so this returns instead of waiting out the deadline.
    if (hasError()) return nullptr;
    const auto now = Clock::now();
    if (now >= deadline) {
      // Discarding lets xcb drop the late reply instead of queuing it for no one.
      xcb_discard_reply(connection_, sequence);
      return nullptr;
    }
    // The reader thread, when it runs, reads and tells; else this thread waits on the socket itself.
    // Either way the wait is short, so nothing is missed for long.
    const auto slice = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(10));
    if (reader) {
      std::unique_lock lock(mutex_);
      dataRead_.wait_for(lock, slice, [&] { return reads_ != readsBefore; });
    } else {
      // The extra millisecond keeps a sub-millisecond slice, truncated to 0, from making poll
      // return at once and spin.
      pollfd fd{fileDescriptor(), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(slice).count()) + 1);
    }
  }
}

void XConnection::setReaderRunning(bool running) {
  std::lock_guard lock(mutex_);
  readerRunning_ = running;
}

void XConnection::notifyDataRead() {
  {
    std::lock_guard lock(mutex_);
    ++reads_;
  }
  // Waiters compare reads_ with the value they saw, so any increment wakes every one of them.
  dataRead_.notify_all();
}

void XConnection::setWakeReader(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wakeReader_ = std::move(wake);
}

}  // namespace lumora::platform::x11
