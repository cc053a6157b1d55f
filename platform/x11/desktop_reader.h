#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/x11/desktop_model.h"
#include "platform/x11/model_store.h"
#include "platform/x11/x_connection.h"

namespace lumora::platform::x11 {

// Where the pointer is, as the server answered after raw input, with the input that made the backend
// ask (the events to report, oldest first).
struct PointerReport {
  enum class Input { motion, leftDown, leftUp, rightDown, rightUp, otherDown, otherUp };
  std::vector<Input> inputs;
  std::int32_t rootX = 0;
  std::int32_t rootY = 0;
  std::uint16_t modifierMask = 0;  // X's key-button mask
  WindowId topLevelUnderPointer = 0;
  std::uint32_t time = 0;  // server time of the last input
};

// The connection's reader: one thread that reads X events and keeps the model current. For a window
// that appears it sends every request the window needs before reading any reply, and it never waits
// on the server: replies are taken as they come, in order. A window joins the model when all of its
// first answers are in; a window that vanished meanwhile never does. Whatever an event makes stale is
// asked again, at most one request of a kind in flight per window (a window renamed a thousand times a
// second costs one request at a time, and the last answer wins).
class DesktopReader {
 public:
  struct Callbacks {
    std::function<void(std::vector<ModelChange>)> changes;  // on the reader thread, outside the lock
    std::function<void(const PointerReport&)> pointer;
    std::function<void()> connectionLost;  // once, on the reader thread, which then ends
  };

  // Reads the session's state before returning (bounded by `timeout`), so the model is complete
  // when the first seam call comes; then starts the thread.
  DesktopReader(XConnection& connection, ModelStore& store, Callbacks callbacks, std::chrono::milliseconds timeout);
  ~DesktopReader();
  DesktopReader(const DesktopReader&) = delete;
  DesktopReader& operator=(const DesktopReader&) = delete;

  // The server time of the user's last click (0 until one is seen).
  std::uint32_t lastInputTime() const { return lastInputTime_.load(std::memory_order_relaxed); }
  // Stops the thread: nothing more is read or reported. Idempotent; the destructor does it too.
  void stop();
  // Wakes the thread (another thread's waits may have queued events).
  void wake();
  // Runs `work` on the reader thread (requests whose answers the model needs).
  void post(std::function<void()> work);

 private:
  enum Aspect : std::uint32_t {
    kTitle = 1u << 0,
    kClass = 1u << 1,
    kProcess = 1u << 2,
    kType = 1u << 3,
    kStates = 1u << 4,
    kActions = 1u << 5,
    kDesktop = 1u << 6,
    kIconGeometry = 1u << 7,
    kExtents = 1u << 8,
    kStrut = 1u << 9,
    kOpacity = 1u << 10,
    kGeometry = 1u << 11,
    kAttributes = 1u << 12,
    kFrame = 1u << 13,
    kAll = (1u << 14) - 1,
  };
  enum RootAspect : std::uint32_t {
    kClientList = 1u << 0,
    kStacking = 1u << 1,
    kActive = 1u << 2,
    kCurrentDesktop = 1u << 3,
    kDesktopCount = 1u << 4,
    kWorkArea = 1u << 5,
    kWindowManager = 1u << 6,
    kResources = 1u << 7,
    kMonitors = 1u << 8,
    kRootAll = (1u << 9) - 1,
  };
  struct Tracked {
    ClientWindow record;  // while pending: what has come so far
    bool pending = true;
    std::uint32_t outstanding = 0;  // aspects of the first fetch not answered yet
    std::uint32_t inFlight = 0;
    std::uint32_t stale = 0;  // asked again while in flight
  };
  using Handler = std::function<void(void* reply, xcb_generic_error_t* error)>;
  struct Request {
    unsigned int sequence;
    Handler handle;
  };

  void run();
  void handleEvent(xcb_generic_event_t* event);
  void handleGenericEvent(xcb_generic_event_t* event);
  void processAnswers();
  void send(unsigned int sequence, Handler handle);
  void apply(std::vector<ModelChange> changes);

  // Root window.
  void fetchRoot(std::uint32_t aspects);
  void rootAnswered(RootAspect aspect);
  void windowManagerAnswered(WindowId check);
  void clientListAnswered(const std::vector<std::uint32_t>& listed);
  // Client windows.
  void track(WindowId id);
  void fetch(WindowId id, std::uint32_t aspects);
  void sendAspect(WindowId id, Aspect aspect);
  void aspectAnswered(WindowId id, Aspect aspect, const std::function<void(ClientWindow&)>& update);
  void aspectFailed(WindowId id, Aspect aspect);
  void fetchFrameOf(WindowId id, WindowId from);
  void untrack(WindowId id);
  WindowId clientOfFrame(WindowId frame) const;
  // Pointer.
  void followPointerOver(WindowId dock);
  void pointerInput(PointerReport::Input input, std::uint32_t time);
  void queryPointer();

  XConnection& x_;
  ModelStore& store_;
  Callbacks callbacks_;
  std::deque<Request> requests_;
  std::map<WindowId, Tracked> tracked_;
  std::map<WindowId, WindowId> frames_;  // frame → client
  std::uint32_t rootInFlight_ = 0;
  std::uint32_t rootStale_ = 0;
  WindowId windowManagerCheck_ = 0;
  std::vector<PointerReport::Input> pointerInputs_;
  bool pointerQueryInFlight_ = false;
  std::atomic<std::uint32_t> lastInputTime_{0};
  std::uint32_t lastMotionTime_ = 0;

  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  int wakePipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace lumora::platform::x11
