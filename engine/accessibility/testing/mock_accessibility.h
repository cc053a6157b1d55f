#pragma once

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/model/testing/workspace_doubles.h"
#include "platform/accessibility.h"

namespace vitrail::testing {

// The mocks' constructors and destructors are defined once, in mock_accessibility.cpp: that is where
// the code of every mocked method is generated, rather than in each test that includes this header.

// An accessibility interface that answers whatever a test tells it to, for the platform answers
// a simulated desktop does not give on demand (every error code, window number 0, exact bytes of
// the calls).
class MockAccessibility : public lumora::platform::Accessibility {
 public:
  using Element = lumora::platform::Element;
  using Pid = lumora::platform::Pid;
  template <class T>
  using AXResult = lumora::platform::AXResult<T>;

  MockAccessibility();
  ~MockAccessibility() override;

  MOCK_METHOD(Element, createApplication, (Pid), (override));
  MOCK_METHOD(Element, createSystemWide, (), (override));
  MOCK_METHOD(AXResult<lumora::platform::Value>, copyAttributeValue, (const Element&, const std::string&), (override));
  MOCK_METHOD(lumora::platform::AXError, setAttributeValue,
              (const Element&, const std::string&, const lumora::platform::Value&), (override));
  MOCK_METHOD(lumora::platform::AXError, performAction, (const Element&, const std::string&), (override));
  MOCK_METHOD(AXResult<Pid>, getPid, (const Element&), (override));
  MOCK_METHOD(lumora::platform::AXError, setMessagingTimeout, (const Element&, float), (override));
  MOCK_METHOD(AXResult<Element>, copyElementAtPosition, (const Element&, float, float), (override));
  MOCK_METHOD(AXResult<std::shared_ptr<lumora::platform::AXObserver>>, createObserver,
              (Pid, lumora::platform::ObserverCallback), (override));
  MOCK_METHOD(bool, isProcessTrusted, (), (override));
  MOCK_METHOD(bool, isProcessTrustedWithOptions, (bool), (override));
  MOCK_METHOD(std::optional<AXResult<lumora::platform::WindowNumber>>, getWindow, (const Element&), (override));
  MOCK_METHOD(std::optional<Element>, createWithRemoteToken, ((const std::array<std::uint8_t, 20>&)), (override));
};

class MockObserver : public lumora::platform::AXObserver {
 public:
  MockObserver();
  ~MockObserver() override;

  MOCK_METHOD(lumora::platform::Pid, pid, (), (const, override));
  MOCK_METHOD(lumora::platform::AXError, addNotification, (const lumora::platform::Element&, const std::string&, void*),
              (override));
  MOCK_METHOD(lumora::platform::AXError, removeNotification, (const lumora::platform::Element&, const std::string&),
              (override));
  MOCK_METHOD(void, setScheduledOnMainRunLoop, (bool), (override));
};

// A platform whose accessibility interface is a MockAccessibility (and whose workspace a mock).
class MockAccessibilityPlatform : public ::testing::NiceMock<WorkspaceOnlyPlatform> {
 public:
  MockAccessibilityPlatform();
  ~MockAccessibilityPlatform() override;

  ::testing::NiceMock<MockAccessibility> accessibilityMock;
};

}  // namespace vitrail::testing
