/*
 * Hands every private window server call on, unchanged, to another private window server given at
 * construction. Each override calls the same method on `base_` with the same arguments in the same
 * order and returns its answer as it is, absent results included. There is no shared hook such as
 * the accessibility forwarder's forward(), so a subclass that wants to see or change a call must
 * override that call itself and can call this class's version for the base's answer. No state is
 * kept beyond the reference to the base.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/private_window_server/private_window_server.h"

namespace lumora::platform::testing {

// A private window server that passes every call on to another one. A subclass overrides the
// calls it changes (answers the platform may give but a simulated desktop does not) and calls this
// class's version to pass the rest on.
class ForwardingPrivateWindowServer : public PrivateWindowServer {
 public:
  // Only a reference is kept, so `base` must outlive this object; nothing is copied or owned.
  explicit ForwardingPrivateWindowServer(PrivateWindowServer& base) : base_(base) {}

  // The connection id comes from the base, so a subclass that overrides calls taking a
  // ConnectionID sees the same ids the base hands out.
  ConnectionID mainConnectionID() override { return base_.mainConnectionID(); }
  bool hasSkyLightSymbol(const std::string& symbol) override { return base_.hasSkyLightSymbol(symbol); }
  // An absent answer from the base stays absent here; the forwarder never fills in a default.
  std::optional<Array> copyManagedDisplaySpaces(ConnectionID conn) override {
    return base_.copyManagedDisplaySpaces(conn);
  }
  // All six arguments reach the base untouched, so the base alone decides how owner, spaces,
  // options and tags select windows.
  std::optional<std::vector<WindowNumber>> copyWindowsWithOptionsAndTags(ConnectionID conn, std::uint32_t owner,
                                                                         const std::vector<SpaceID>& spaces,
                                                                         std::uint32_t options, std::uint64_t setTags,
                                                                         std::uint64_t clearTags) override {
    return base_.copyWindowsWithOptionsAndTags(conn, owner, spaces, options, setTags, clearTags);
  }
  std::optional<std::vector<SpaceID>> copySpacesForWindows(ConnectionID conn, std::uint32_t mask,
                                                           const std::vector<WindowNumber>& windows) override {
    return base_.copySpacesForWindows(conn, mask, windows);
  }
  std::optional<std::pair<std::int32_t, Value>> copyWindowProperty(ConnectionID conn, WindowNumber window,
                                                                  const std::string& key) override {
    return base_.copyWindowProperty(conn, window, key);
  }
  std::optional<std::pair<std::int32_t, std::int32_t>> getWindowLevel(ConnectionID conn, WindowNumber window) override {
    return base_.getWindowLevel(conn, window);
  }
  std::optional<Array> hwCaptureWindowList(ConnectionID conn, const std::vector<WindowNumber>& windows,
                                           std::uint32_t count, std::uint32_t options) override {
    return base_.hwCaptureWindowList(conn, windows, count, options);
  }
  // A process the base does not know yields absent, which a subclass can replace with its own
  // answer.
  std::optional<ProcessSerialNumber> getProcessForPID(Pid pid) override { return base_.getProcessForPID(pid); }
  std::optional<std::int32_t> setFrontProcessWithOptions(const ProcessSerialNumber& psn, WindowNumber window,
                                                         std::uint32_t options) override {
    return base_.setFrontProcessWithOptions(psn, window, options);
  }
  // The record array is passed by const reference and handed on as is; its size is fixed by the
  // type.
  std::optional<std::int32_t> postEventRecordTo(const ProcessSerialNumber& psn,
                                                const std::array<std::uint8_t, 248>& record) override {
    return base_.postEventRecordTo(psn, record);
  }
  std::optional<SpaceID> spaceCreate(ConnectionID conn, std::int32_t flag, std::uint64_t options) override {
    return base_.spaceCreate(conn, flag, options);
  }
  std::optional<std::int32_t> spaceSetAbsoluteLevel(ConnectionID conn, SpaceID space, std::int32_t level) override {
    return base_.spaceSetAbsoluteLevel(conn, space, level);
  }
  std::optional<std::int32_t> showSpaces(ConnectionID conn, const std::vector<SpaceID>& spaces) override {
    return base_.showSpaces(conn, spaces);
  }
  // The base alone decides what moving windows into `space` does.
  std::optional<std::int32_t> spaceAddWindowsAndRemoveFromSpaces(ConnectionID conn, SpaceID space,
                                                                 const std::vector<WindowNumber>& windows,
                                                                 std::uint32_t mask) override {
    return base_.spaceAddWindowsAndRemoveFromSpaces(conn, space, windows, mask);
  }

 private:
  // Not owned; every forwarded call goes through this one reference, so swapping bases means
  // building a new forwarder.
  PrivateWindowServer& base_;
};

}  // namespace lumora::platform::testing
