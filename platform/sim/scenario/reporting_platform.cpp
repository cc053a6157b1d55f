/*
 * Wraps a Platform so that accessibility observer callbacks pass through a report function first.
 * Every other accessibility call, and every other service, is forwarded unchanged to the wrapped
 * platform. The wrapper holds references to the inner platform and to its Accessibility, so both
 * must outlive it.
 */
#include "platform/sim/scenario/reporting_platform.h"

namespace lumora::platform::sim {

class ReportingPlatform::ReportingAccessibility final : public Accessibility {
 public:
  ReportingAccessibility(Accessibility& inner, Report report) : inner_(inner), report_(std::move(report)) {}

  // Only observer creation differs from the inner accessibility. The callback handed inward calls
  // report and then the client's callback with the same pid, element and notification. The context
  // pointer goes only to the client's callback.
  AXResult<std::shared_ptr<AXObserver>> createObserver(Pid pid, ObserverCallback callback) override {
    return inner_.createObserver(
        pid, [report = report_, callback = std::move(callback)](Pid from, const Element& element,
                                                                const std::string& notification, void* context) {
          report(from, element, notification);
          callback(from, element, notification, context);
        });
  }

  // From here on, each member passes its arguments and result straight through.
  Element createApplication(Pid pid) override { return inner_.createApplication(pid); }
  Element createSystemWide() override { return inner_.createSystemWide(); }
  AXResult<Value> copyAttributeValue(const Element& element, const std::string& attribute) override {
    return inner_.copyAttributeValue(element, attribute);
  }
  AXError setAttributeValue(const Element& element, const std::string& attribute, const Value& value) override {
    return inner_.setAttributeValue(element, attribute, value);
  }
  AXError performAction(const Element& element, const std::string& action) override {
    return inner_.performAction(element, action);
  }
  AXResult<Pid> getPid(const Element& element) override { return inner_.getPid(element); }
  AXError setMessagingTimeout(const Element& element, float seconds) override {
    return inner_.setMessagingTimeout(element, seconds);
  }
  AXResult<Element> copyElementAtPosition(const Element& application, float x, float y) override {
    return inner_.copyElementAtPosition(application, x, y);
  }
  bool isProcessTrusted() override { return inner_.isProcessTrusted(); }
  bool isProcessTrustedWithOptions(bool prompt) override { return inner_.isProcessTrustedWithOptions(prompt); }
  std::optional<AXResult<WindowNumber>> getWindow(const Element& element) override { return inner_.getWindow(element); }
  std::optional<Element> createWithRemoteToken(const std::array<std::uint8_t, 20>& token) override {
    return inner_.createWithRemoteToken(token);
  }

 private:
  Accessibility& inner_;
  Report report_;
};

ReportingPlatform::ReportingPlatform(Platform& inner, Report report)
    : inner_(inner),
      accessibility_(std::make_unique<ReportingAccessibility>(inner.accessibility(), std::move(report))) {}

// Defined here, where ReportingAccessibility is a complete type, so the unique_ptr can destroy it.
ReportingPlatform::~ReportingPlatform() = default;

Accessibility& ReportingPlatform::accessibility() { return *accessibility_; }

}  // namespace lumora::platform::sim
