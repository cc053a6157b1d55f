#pragma once

#include <memory>

#include "platform/private_window_server/private_window_server.h"
#include "platform/sim/sim_desktop.h"

namespace lumora::platform::sim {

class World;

// The private window-server calls over the simulated world. Each can be made missing
// (`SimDesktop::setPrivateCallMissing`), and then answers nothing; the framework's symbols of
// the calls that are missing, or all of them while the framework does not open
// (`SimDesktop::setSkyLightFrameworkMissing`), are not found either. Process serial numbers are
// {0, pid}; a process that does not run has none. The front-process call activates the process
// and brings the window forward as its main window; the event-record pair (first, then second
// post for one window) makes the window key. Every such call is recorded for tests.
class SimPrivateWindowServer final : public PrivateWindowServer {
 public:
  explicit SimPrivateWindowServer(std::shared_ptr<World> world) : world_(std::move(world)) {}

  ConnectionID mainConnectionID() override;
  bool hasSkyLightSymbol(const std::string& symbol) override;
  std::optional<Array> copyManagedDisplaySpaces(ConnectionID conn) override;
  std::optional<std::vector<WindowNumber>> copyWindowsWithOptionsAndTags(ConnectionID conn, std::uint32_t owner,
                                                                         const std::vector<SpaceID>& spaces,
                                                                         std::uint32_t options, std::uint64_t setTags,
                                                                         std::uint64_t clearTags) override;
  std::optional<std::vector<SpaceID>> copySpacesForWindows(ConnectionID conn, std::uint32_t mask,
                                                           const std::vector<WindowNumber>& windows) override;
  std::optional<std::pair<std::int32_t, Value>> copyWindowProperty(ConnectionID conn, WindowNumber window,
                                                                  const std::string& key) override;
  std::optional<std::pair<std::int32_t, std::int32_t>> getWindowLevel(ConnectionID conn, WindowNumber window) override;
  std::optional<Array> hwCaptureWindowList(ConnectionID conn, const std::vector<WindowNumber>& windows,
                                           std::uint32_t count, std::uint32_t options) override;
  std::optional<ProcessSerialNumber> getProcessForPID(Pid pid) override;
  std::optional<std::int32_t> setFrontProcessWithOptions(const ProcessSerialNumber& psn, WindowNumber window,
                                                         std::uint32_t options) override;
  std::optional<std::int32_t> postEventRecordTo(const ProcessSerialNumber& psn,
                                                const std::array<std::uint8_t, 248>& record) override;
  std::optional<SpaceID> spaceCreate(ConnectionID conn, std::int32_t flag, std::uint64_t options) override;
  std::optional<std::int32_t> spaceSetAbsoluteLevel(ConnectionID conn, SpaceID space, std::int32_t level) override;
  std::optional<std::int32_t> showSpaces(ConnectionID conn, const std::vector<SpaceID>& spaces) override;
  std::optional<std::int32_t> spaceAddWindowsAndRemoveFromSpaces(ConnectionID conn, SpaceID space,
                                                                 const std::vector<WindowNumber>& windows,
                                                                 std::uint32_t mask) override;

 private:
  // Runs `f` in a transaction unless the call is missing.
  template <class T, class F>
  std::optional<T> call(PrivateCall which, F&& f);

  std::shared_ptr<World> world_;
};

}  // namespace lumora::platform::sim
