#pragma once

#include <memory>

#include "platform/accessibility.h"

namespace lumora::platform::x11 {

class X11Session;

// The accessibility interface over the X session's made-up tree (see x11_element.h). Reads answer
// from the model; writes and actions become requests to the window manager, which answers with
// events. Without an EWMH window manager nothing can be read or done ("API disabled"), as without
// the permission on the platform.
class X11Accessibility final : public Accessibility {
 public:
  explicit X11Accessibility(std::shared_ptr<X11Session> session) : session_(std::move(session)) {}

  Element createApplication(Pid pid) override;
  Element createSystemWide() override;
  AXResult<Value> copyAttributeValue(const Element& element, const std::string& attribute) override;
  AXError setAttributeValue(const Element& element, const std::string& attribute, const Value& value) override;
  AXError performAction(const Element& element, const std::string& action) override;
  AXResult<Pid> getPid(const Element& element) override;
  AXError setMessagingTimeout(const Element& element, float seconds) override;
  AXResult<Element> copyElementAtPosition(const Element& application, float x, float y) override;
  AXResult<std::shared_ptr<AXObserver>> createObserver(Pid pid, ObserverCallback callback) override;
  bool isProcessTrusted() override;
  bool isProcessTrustedWithOptions(bool prompt) override;
  std::optional<AXResult<WindowNumber>> getWindow(const Element& element) override;
  // Element numbers are X window ids: a token names a window of its process, or nothing.
  std::optional<Element> createWithRemoteToken(const std::array<std::uint8_t, 20>& token) override;

 private:
  std::shared_ptr<X11Session> session_;
};

}  // namespace lumora::platform::x11
