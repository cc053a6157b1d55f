#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"
#include "platform/image.h"
#include "platform/value.h"

namespace lumora::platform {

using ConnectionID = std::int32_t;
using SpaceID = std::int64_t;

struct ProcessSerialNumber {
  std::uint32_t highLongOfPSN = 0;
  std::uint32_t lowLongOfPSN = 0;
  friend bool operator==(const ProcessSerialNumber&, const ProcessSerialNumber&) = default;
};

// The undocumented window-server calls. Each may be missing on a platform that lacks it: such a
// call returns nothing (an absent optional), and the callers take their fallbacks.
class PrivateWindowServer {
 public:
  virtual ~PrivateWindowServer() = default;

  virtual ConnectionID mainConnectionID() = 0;
  // Whether the private window-server framework opened and exports `symbol`. Looking a symbol up
  // calls nothing, so a caller learns once, up front, which optional calls it has.
  virtual bool hasSkyLightSymbol(const std::string& symbol) = 0;
  // One dictionary per display: "Current Space" ({"id64"}) and "Spaces" ([{"id64"}...]).
  virtual std::optional<Array> copyManagedDisplaySpaces(ConnectionID conn) = 0;
  // Window numbers on the given Spaces, front to back.
  virtual std::optional<std::vector<WindowNumber>> copyWindowsWithOptionsAndTags(
      ConnectionID conn, std::uint32_t owner, const std::vector<SpaceID>& spaces, std::uint32_t options,
      std::uint64_t setTags, std::uint64_t clearTags) = 0;
  virtual std::optional<std::vector<SpaceID>> copySpacesForWindows(
      ConnectionID conn, std::uint32_t mask, const std::vector<WindowNumber>& windows) = 0;
  // Status (0 on success) with the property's value.
  virtual std::optional<std::pair<std::int32_t, Value>> copyWindowProperty(
      ConnectionID conn, WindowNumber window, const std::string& key) = 0;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> getWindowLevel(ConnectionID conn, WindowNumber window) = 0;
  // Images in window order; the result may hold other kinds of value, as the platform's may.
  virtual std::optional<Array> hwCaptureWindowList(
      ConnectionID conn, const std::vector<WindowNumber>& windows, std::uint32_t count, std::uint32_t options) = 0;

  virtual std::optional<ProcessSerialNumber> getProcessForPID(Pid pid) = 0;
  // 0 on success: the process (and the window, when not 0) comes to the front.
  virtual std::optional<std::int32_t> setFrontProcessWithOptions(
      const ProcessSerialNumber& psn, WindowNumber window, std::uint32_t options) = 0;
  virtual std::optional<std::int32_t> postEventRecordTo(const ProcessSerialNumber& psn,
                                                        const std::array<std::uint8_t, 248>& record) = 0;

  // Private Spaces (the overlay). A new Space id, 0 on failure.
  virtual std::optional<SpaceID> spaceCreate(ConnectionID conn, std::int32_t flag, std::uint64_t options) = 0;
  virtual std::optional<std::int32_t> spaceSetAbsoluteLevel(ConnectionID conn, SpaceID space, std::int32_t level) = 0;
  virtual std::optional<std::int32_t> showSpaces(ConnectionID conn, const std::vector<SpaceID>& spaces) = 0;
  virtual std::optional<std::int32_t> spaceAddWindowsAndRemoveFromSpaces(
      ConnectionID conn, SpaceID space, const std::vector<WindowNumber>& windows, std::uint32_t mask) = 0;
};

// The constant tag of a remote token ("coco").
inline constexpr std::uint32_t kRemoteTokenTag = 0x636F636F;
// The options of the front-process call that bring one window with its process.
inline constexpr std::uint32_t kFrontProcessWithWindowOptions = 0x200;
// Mask of all Space kinds for the Space queries.
inline constexpr std::uint32_t kAllSpacesMask = 0xFFFFFFFF;

// The 20-byte remote token: process id, four zero bytes, the tag, the element number
// (little-endian).
std::array<std::uint8_t, 20> makeRemoteToken(Pid pid, std::uint64_t elementID);
struct RemoteToken {
  Pid pid;
  std::uint64_t elementID;
};
// Reads a token back; none when the tag or the zero bytes are wrong.
std::optional<RemoteToken> parseRemoteToken(const std::array<std::uint8_t, 20>& token);

// The 248-byte event record posted to a process to make one of its windows key: `sequence` is
// 1 for the first post and 2 for the second.
std::array<std::uint8_t, 248> makeEventRecord(WindowNumber window, std::uint8_t sequence);
// The window number and sequence of an event record; none when it is not such a record.
struct EventRecordFields {
  WindowNumber window;
  std::uint8_t sequence;
};
std::optional<EventRecordFields> parseEventRecord(const std::array<std::uint8_t, 248>& record);

}  // namespace lumora::platform
