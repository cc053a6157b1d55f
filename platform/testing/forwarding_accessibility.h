#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/accessibility.h"

namespace lumora::platform::testing {

// An accessibility interface that passes every call on to another one. A subclass overrides the
// calls it counts or changes and calls this class's version to pass them on; one that notes every
// call alike overrides forward() instead.
class ForwardingAccessibility : public Accessibility {
 public:
  explicit ForwardingAccessibility(Accessibility& base) : base_(base) {}

  Element createApplication(Pid pid) override {
    return forwarded([&] { return base_.createApplication(pid); });
  }
  Element createSystemWide() override {
    return forwarded([&] { return base_.createSystemWide(); });
  }
  AXResult<Value> copyAttributeValue(const Element& element, const std::string& attribute) override {
    return forwarded([&] { return base_.copyAttributeValue(element, attribute); });
  }
  AXError setAttributeValue(const Element& element, const std::string& attribute, const Value& value) override {
    return forwarded([&] { return base_.setAttributeValue(element, attribute, value); });
  }
  AXError performAction(const Element& element, const std::string& action) override {
    return forwarded([&] { return base_.performAction(element, action); });
  }
  AXResult<Pid> getPid(const Element& element) override {
    return forwarded([&] { return base_.getPid(element); });
  }
  AXError setMessagingTimeout(const Element& element, float seconds) override {
    return forwarded([&] { return base_.setMessagingTimeout(element, seconds); });
  }
  AXResult<Element> copyElementAtPosition(const Element& application, float x, float y) override {
    return forwarded([&] { return base_.copyElementAtPosition(application, x, y); });
  }
  AXResult<std::shared_ptr<AXObserver>> createObserver(Pid pid, ObserverCallback callback) override {
    return forwarded([&] { return base_.createObserver(pid, std::move(callback)); });
  }
  bool isProcessTrusted() override {
    return forwarded([&] { return base_.isProcessTrusted(); });
  }
  bool isProcessTrustedWithOptions(bool prompt) override {
    return forwarded([&] { return base_.isProcessTrustedWithOptions(prompt); });
  }
  std::optional<AXResult<WindowNumber>> getWindow(const Element& element) override {
    return forwarded([&] { return base_.getWindow(element); });
  }
  std::optional<Element> createWithRemoteToken(const std::array<std::uint8_t, 20>& token) override {
    return forwarded([&] { return base_.createWithRemoteToken(token); });
  }

 protected:
  // Every call reaches the base inside this, so that one override sees them all (counts them,
  // times them, checks where they run). An override must run `call` exactly once.
  virtual void forward(const std::function<void()>& call) { call(); }

 private:
  template <class Call>
  auto forwarded(Call&& call) -> decltype(call()) {
    std::optional<decltype(call())> result;
    forward([&] { result.emplace(call()); });
    if (!result) throw std::logic_error("ForwardingAccessibility: forward() did not run the call");
    return std::move(*result);
  }

  Accessibility& base_;
};

}  // namespace lumora::platform::testing
