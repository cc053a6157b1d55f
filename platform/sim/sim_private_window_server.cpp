/*
 * Implements the private window-server calls on top of the simulated world. Every call goes
 * through `call`, which returns nothing when a scenario has marked the call missing; otherwise it
 * runs the body inside one `World::edit` transaction over the world state. Reads build replies
 * from displays, the z-order and window records. The front-process, event-record and overlay-space
 * calls change state through the transaction, and the front-process and event-record calls also
 * append to logs kept for tests. Process serial numbers are {0, pid}, and `pidOf` maps them back.
 */
#include "platform/sim/sim_private_window_server.h"

#include <algorithm>
#include <map>

#include "platform/sim/world.h"

namespace lumora::platform::sim {
namespace {

constexpr ConnectionID kConnection = 0x5D03;
constexpr std::int32_t kCGErrorFailure = 1000;
constexpr std::int32_t kCGErrorIllegalArgument = 1001;
constexpr std::int32_t kProcessNotFound = -600;
constexpr const char* kWindowTitleProperty = "kCGSWindowTitle";

// Rejects a serial number whose high word is non-zero or whose pid has no live process, so a stale
// serial number fails like an unknown one.
std::optional<Pid> pidOf(const WorldState& s, const ProcessSerialNumber& psn) {
  const auto pid = static_cast<Pid>(psn.lowLongOfPSN);
  if (psn.highLongOfPSN != 0 || s.liveProcess(pid) == nullptr) return std::nullopt;
  return pid;
}

// The calls the private framework exports, by symbol; the others are linked directly.
std::optional<PrivateCall> frameworkCall(const std::string& symbol) {
  // Only these symbols resolve, so `hasSkyLightSymbol` answers false for any other name even when
  // the framework is present.
  static const std::map<std::string, PrivateCall, std::less<>> kSymbols{
      {"_SLPSSetFrontProcessWithOptions", PrivateCall::setFrontProcessWithOptions},
      {"SLPSPostEventRecordTo", PrivateCall::postEventRecordTo},
      {"SLSSpaceCreate", PrivateCall::spaceCreate},
      {"SLSSpaceSetAbsoluteLevel", PrivateCall::spaceSetAbsoluteLevel},
      {"SLSShowSpaces", PrivateCall::showSpaces},
      {"SLSSpaceAddWindowsAndRemoveFromSpaces", PrivateCall::spaceAddWindowsAndRemoveFromSpaces},
      {"_AXUIElementCreateWithRemoteToken", PrivateCall::axCreateWithRemoteToken},
  };
  const auto found = kSymbols.find(symbol);
  return found == kSymbols.end() ? std::nullopt : std::optional(found->second);
}

// Linear search by id. The pointer points into the vector, so it must not be kept past a
// `push_back` such as the one in `spaceCreate`.
OverlaySpace* overlaySpace(WorldState& s, SpaceID id) {
  auto it = std::find_if(s.overlaySpaces.begin(), s.overlaySpaces.end(), [&](const auto& o) { return o.id == id; });
  return it == s.overlaySpaces.end() ? nullptr : &*it;
}

}  // namespace

template <class T, class F>
std::optional<T> SimPrivateWindowServer::call(PrivateCall which, F&& f) {
  // The missing check and the body run in the same transaction, so the body never sees a call that
  // a scenario disabled mid-way.
  return world_->edit([&](Transaction& tx) -> std::optional<T> {
    if (tx.state().missingPrivateCalls.contains(which)) return std::nullopt;
    return f(tx, tx.state());
  });
}

ConnectionID SimPrivateWindowServer::mainConnectionID() { return kConnection; }

bool SimPrivateWindowServer::hasSkyLightSymbol(const std::string& symbol) {
  const std::optional<PrivateCall> which = frameworkCall(symbol);
  // A symbol must be known, the framework must be present and the call must not be missing; any
  // one failing gives false.
  return which && world_->read([&](const WorldState& s) {
    return !s.skyLightFrameworkMissing && !s.missingPrivateCalls.contains(*which);
  });
}

std::optional<Array> SimPrivateWindowServer::copyManagedDisplaySpaces(ConnectionID) {
  return call<Array>(PrivateCall::copyManagedDisplaySpaces, [](Transaction&, const WorldState& s) {
    Array displays;
    for (const auto& d : s.displays) {
      Array spaces;
      for (SpaceID id : d.spaces) spaces.emplace_back(Dictionary{{"id64", Value(id)}});
      // One dictionary per display, with the identifier "display-" plus the display's id, the
      // current space and every space id. Displays and spaces keep the world's order.
      displays.emplace_back(Dictionary{
          {"Display Identifier", Value("display-" + std::to_string(d.spec.id))},
          {"Current Space", Value(Dictionary{{"id64", Value(d.current)}})},
          {"Spaces", Value(std::move(spaces))},
      });
    }
    return displays;
  });
}

std::optional<std::vector<WindowNumber>> SimPrivateWindowServer::copyWindowsWithOptionsAndTags(
    ConnectionID, std::uint32_t, const std::vector<SpaceID>& spaces, std::uint32_t, std::uint64_t, std::uint64_t) {
  // Owner, options and tags are ignored. Windows come out in z-order, front to back, and each is
  // included when it shares any space with `spaces`. `at` requires every z-order entry to have a
  // window record.
  return call<std::vector<WindowNumber>>(PrivateCall::copyWindowsWithOptionsAndTags, [&](Transaction&, const WorldState& s) {
    std::vector<WindowNumber> result;
    for (WindowNumber n : s.zOrder) {
      const auto& own = s.windows.at(n).spaces();
      if (std::any_of(own.begin(), own.end(), [&](SpaceID id) {
            return std::find(spaces.begin(), spaces.end(), id) != spaces.end();
          })) {
        result.push_back(n);
      }
    }
    return result;
  });
}

std::optional<std::vector<SpaceID>> SimPrivateWindowServer::copySpacesForWindows(
    ConnectionID, std::uint32_t, const std::vector<WindowNumber>& windows) {
  // Unknown windows are skipped, and space ids are kept in first-seen order without repeats:
  // windows on {1, 2} and {2, 3} give {1, 2, 3}.
  return call<std::vector<SpaceID>>(PrivateCall::copySpacesForWindows, [&](Transaction&, const WorldState& s) {
    std::vector<SpaceID> result;
    for (WindowNumber n : windows) {
      const WindowRecord* w = s.findWindow(n);
      if (w == nullptr) continue;
      for (SpaceID id : w->spaces()) {
        if (std::find(result.begin(), result.end(), id) == result.end()) result.push_back(id);
      }
    }
    return result;
  });
}

std::optional<std::pair<std::int32_t, Value>> SimPrivateWindowServer::copyWindowProperty(ConnectionID, WindowNumber window,
                                                                                        const std::string& key) {
  return call<std::pair<std::int32_t, Value>>(PrivateCall::copyWindowProperty, [&](Transaction&, const WorldState& s) {
    const WindowRecord* w = s.findWindow(window);
    // An unknown window gives the illegal-argument status, and any key other than the title gives
    // the failure status; both return an empty value.
    if (w == nullptr) return std::pair<std::int32_t, Value>{kCGErrorIllegalArgument, Value()};
    if (key != kWindowTitleProperty) return std::pair<std::int32_t, Value>{kCGErrorFailure, Value()};
    return std::pair<std::int32_t, Value>{0, Value(w->spec.title)};
  });
}

std::optional<std::pair<std::int32_t, std::int32_t>> SimPrivateWindowServer::getWindowLevel(ConnectionID,
                                                                                           WindowNumber window) {
  return call<std::pair<std::int32_t, std::int32_t>>(PrivateCall::getWindowLevel, [&](Transaction&, const WorldState& s) {
    const WindowRecord* w = s.findWindow(window);
    // Returns 0 with the level when the window exists, and the illegal-argument status otherwise.
    return w == nullptr ? std::pair{kCGErrorIllegalArgument, 0} : std::pair{0, w->level()};
  });
}

std::optional<Array> SimPrivateWindowServer::hwCaptureWindowList(ConnectionID, const std::vector<WindowNumber>& windows,
                                                                 std::uint32_t count, std::uint32_t) {
  // Windows that cannot be captured are left out of the list; without screen recording nothing is.
  auto requests = call<std::vector<PictureRequest>>(PrivateCall::hwCaptureWindowList, [&](Transaction&, const WorldState& s) {
    std::vector<PictureRequest> result;
    if (!s.screenRecordingGranted) return result;
    // `count` caps how many windows are looked at: a count of 2 with five windows looks at only
    // the first two, in the caller's order.
    const std::size_t n = std::min<std::size_t>(count, windows.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (auto request = s.pictureOf(windows[i])) result.push_back(*request);
    }
    return result;
  });
  if (!requests) return std::nullopt;
  Array images;
  for (const auto& request : *requests) {
    // An empty image from the renderer is dropped instead of being added.
    if (Image image = world_->picture(request)) images.emplace_back(std::move(image));
  }
  return images;
}

std::optional<ProcessSerialNumber> SimPrivateWindowServer::getProcessForPID(Pid pid) {
  auto psn = call<std::optional<ProcessSerialNumber>>(PrivateCall::getProcessForPID, [&](Transaction&, const WorldState& s) {
    return s.liveProcess(pid) == nullptr ? std::nullopt
                                         : std::optional(ProcessSerialNumber{0, static_cast<std::uint32_t>(pid)});
  });
  // The outer optional is empty when the call is missing and the inner one when the pid has no
  // live process. Both become nullopt.
  return psn ? *psn : std::nullopt;
}

std::optional<std::int32_t> SimPrivateWindowServer::setFrontProcessWithOptions(const ProcessSerialNumber& psn,
                                                                              WindowNumber window, std::uint32_t options) {
  return call<std::int32_t>(PrivateCall::setFrontProcessWithOptions, [&](Transaction& tx, WorldState& s) {
    auto pid = pidOf(s, psn);
    if (!pid) return kProcessNotFound;
    // The call is logged before the window check, so it is recorded even when no window gets
    // focus.
    s.frontProcessCalls.push_back({*pid, window, options});
    // Window 0 means no window. A window owned by another process is neither focused nor raised,
    // but the process is still activated.
    const WindowRecord* w = window != 0 ? s.findWindow(window) : nullptr;
    if (w != nullptr && w->owner == *pid) {
      tx.focus(window);
      tx.raise(window);
    }
    tx.activate(*pid);
    return 0;
  });
}

std::optional<std::int32_t> SimPrivateWindowServer::postEventRecordTo(const ProcessSerialNumber& psn,
                                                                     const std::array<std::uint8_t, 248>& record) {
  return call<std::int32_t>(PrivateCall::postEventRecordTo, [&](Transaction& tx, WorldState& s) {
    auto pid = pidOf(s, psn);
    if (!pid) return kProcessNotFound;
    // A record that does not parse returns the illegal-argument status and is not logged, so it
    // cannot start or complete a pair.
    auto fields = parseEventRecord(record);
    if (!fields) return kCGErrorIllegalArgument;
    // The second post of a pair for one window makes that window key.
    auto previous = std::find_if(s.postedEventRecords.rbegin(), s.postedEventRecords.rend(),
                                 [&](const auto& r) { return r.pid == *pid; });
    const bool completesPair = fields->sequence == 2 && previous != s.postedEventRecords.rend() &&
                               previous->sequence == 1 && previous->window == fields->window;
    s.postedEventRecords.push_back({*pid, fields->window, fields->sequence});
    const WindowRecord* w = s.findWindow(fields->window);
    if (completesPair && w != nullptr && w->owner == *pid) tx.focus(fields->window);
    return 0;
  });
}

std::optional<SpaceID> SimPrivateWindowServer::spaceCreate(ConnectionID, std::int32_t, std::uint64_t) {
  return call<SpaceID>(PrivateCall::spaceCreate, [](Transaction& tx, WorldState& s) {
    const SpaceID id = tx.takeSpaceID(std::nullopt);
    // A new overlay space starts at absolute level 0, not shown, with no windows.
    s.overlaySpaces.push_back({id, 0, false, {}});
    return id;
  });
}

std::optional<std::int32_t> SimPrivateWindowServer::spaceSetAbsoluteLevel(ConnectionID, SpaceID space, std::int32_t level) {
  return call<std::int32_t>(PrivateCall::spaceSetAbsoluteLevel, [&](Transaction&, WorldState& s) {
    OverlaySpace* o = overlaySpace(s, space);
    if (o == nullptr) return kCGErrorIllegalArgument;
    o->absoluteLevel = level;
    return 0;
  });
}

std::optional<std::int32_t> SimPrivateWindowServer::showSpaces(ConnectionID, const std::vector<SpaceID>& spaces) {
  return call<std::int32_t>(PrivateCall::showSpaces, [&](Transaction&, WorldState& s) {
    // Unknown ids do not stop the loop: every known space is shown, and the illegal-argument
    // status is returned if any id was unknown.
    std::int32_t status = 0;
    for (SpaceID id : spaces) {
      OverlaySpace* o = overlaySpace(s, id);
      if (o == nullptr) {
        status = kCGErrorIllegalArgument;
      } else {
        o->shown = true;
      }
    }
    return status;
  });
}

std::optional<std::int32_t> SimPrivateWindowServer::spaceAddWindowsAndRemoveFromSpaces(
    ConnectionID, SpaceID space, const std::vector<WindowNumber>& windows, std::uint32_t) {
  return call<std::int32_t>(PrivateCall::spaceAddWindowsAndRemoveFromSpaces, [&](Transaction&, WorldState& s) {
    OverlaySpace* o = overlaySpace(s, space);
    if (o == nullptr) return kCGErrorIllegalArgument;
    for (WindowNumber n : windows) {
      // Windows already in the space are not added again, so repeating a call leaves the list
      // unchanged; the mask is ignored.
      if (std::find(o->windows.begin(), o->windows.end(), n) == o->windows.end()) o->windows.push_back(n);
    }
    return 0;
  });
}

}  // namespace lumora::platform::sim
