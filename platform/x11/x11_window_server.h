#pragma once

#include <memory>

#include "platform/private_window_server/private_window_server.h"
#include "platform/screen_capture.h"
#include "platform/window_server.h"

namespace lumora::platform::x11 {

class X11Session;

// The window list from the window manager's client windows (front to back by
// _NET_CLIENT_LIST_STACKING, frames with their decorations); titles are listed, and windows
// captured, when the server has Composite (the session's "screen recording").
class X11WindowServer final : public WindowServer {
 public:
  explicit X11WindowServer(std::shared_ptr<X11Session> session) : session_(std::move(session)) {}

  std::optional<Array> copyWindowInfo(std::uint32_t options, WindowNumber relativeToWindow) override;
  std::int32_t windowLevelForKey(WindowLevelKey key) override;
  std::optional<std::vector<DisplayID>> displaysWithRect(const Rect& rect, std::uint32_t maxDisplays) override;
  DisplayID mainDisplayID() override;
  // One window's picture (`window` set); a rectangle of the screen is not offered.
  Image createWindowImage(const Rect& bounds, std::uint32_t listOption, WindowNumber window,
                          std::uint32_t imageOption) override;
  bool preflightScreenCaptureAccess() override;
  bool createDisplayStream(DisplayID display, std::size_t width, std::size_t height) override;

 private:
  std::shared_ptr<X11Session> session_;
};

// The private calls X can answer: Spaces are the window manager's desktops (Space id = desktop + 1),
// the front-process calls activate a window, titles and levels come from the model and captures
// from Composite. The private Spaces of the overlay do not exist on X (its window floats above
// everything instead), so those calls are missing.
class X11PrivateWindowServer final : public PrivateWindowServer {
 public:
  explicit X11PrivateWindowServer(std::shared_ptr<X11Session> session) : session_(std::move(session)) {}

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
  // Activates `window` when it belongs to the process, else the process; the platform's status.
  std::int32_t bringForward(const ProcessSerialNumber& psn, WindowNumber window);

  std::shared_ptr<X11Session> session_;
};

// The shareable content: the client windows with their frames, titles and applications. Without
// Composite the query fails as it does without the permission.
class X11ScreenCapture final : public ScreenCapture {
 public:
  explicit X11ScreenCapture(std::shared_ptr<X11Session> session) : session_(std::move(session)) {}
  void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, Completion completion) override;

 private:
  std::shared_ptr<X11Session> session_;
};

}  // namespace lumora::platform::x11
