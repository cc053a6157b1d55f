#pragma once

#include <memory>

#include "platform/accessibility.h"

namespace lumora::platform::sim {

class World;

// The accessibility interface of the simulated desktop.
//
// Every call is counted by operation (element creations included). Calls on elements are gated
// as on the real platform: without the accessibility permission they answer "API disabled"; on
// an element of a process that ended, "invalid element"; on an element of a hung process they
// take the element's messaging timeout (its own, else the system-wide element's, else 6 s) of
// the current runtime's time through `blockFor` and answer "cannot complete". Setting a
// messaging timeout and creating elements are local calls: they never wait.
class SimAccessibility final : public Accessibility {
 public:
  explicit SimAccessibility(std::shared_ptr<World> world) : world_(std::move(world)) {}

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
  std::optional<Element> createWithRemoteToken(const std::array<std::uint8_t, 20>& token) override;

 private:
  std::shared_ptr<World> world_;
};

}  // namespace lumora::platform::sim
