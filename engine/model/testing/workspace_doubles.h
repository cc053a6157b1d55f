#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vitrail::testing {

class MockRunningApplication : public lumora::platform::RunningApplication {
 public:
  MOCK_METHOD(lumora::platform::Pid, processIdentifier, (), (const, override));
  MOCK_METHOD(std::optional<std::string>, bundleIdentifier, (), (const, override));
  MOCK_METHOD(std::optional<std::string>, localizedName, (), (const, override));
  MOCK_METHOD(std::optional<std::string>, bundleURL, (), (const, override));
  MOCK_METHOD(lumora::platform::Image, icon, (), (const, override));
  MOCK_METHOD(lumora::platform::ActivationPolicy, activationPolicy, (), (const, override));
  MOCK_METHOD(bool, isActive, (), (const, override));
  MOCK_METHOD(bool, isHidden, (), (const, override));
  MOCK_METHOD(bool, isTerminated, (), (const, override));
  MOCK_METHOD(bool, isFinishedLaunching, (), (const, override));
  MOCK_METHOD(bool, activate, (std::uint32_t), (override));
  MOCK_METHOD(bool, hide, (), (override));
  MOCK_METHOD(bool, unhide, (), (override));
  MOCK_METHOD(bool, terminate, (), (override));
  MOCK_METHOD(bool, forceTerminate, (), (override));
};

class MockWorkspace : public lumora::platform::Workspace {
 public:
  MOCK_METHOD(std::vector<lumora::platform::RunningApplicationPtr>, runningApplications, (), (override));
  MOCK_METHOD(lumora::platform::RunningApplicationPtr, frontmostApplication, (), (override));
  MOCK_METHOD(lumora::platform::RunningApplicationPtr, runningApplication, (lumora::platform::Pid), (override));
  MOCK_METHOD(std::optional<std::string>, bundleIdentifierAtURL, (const std::string&), (override));
  MOCK_METHOD(bool, openURL, (const std::string&), (override));
  MOCK_METHOD(lumora::platform::NotificationCenter&, notificationCenter, (), (override));
};

// A platform of which only the workspace is real; any other service a test reaches fails it.
class WorkspaceOnlyPlatform : public lumora::platform::Platform {
 public:
  WorkspaceOnlyPlatform() { ON_CALL(*this, workspace()).WillByDefault(::testing::ReturnRef(workspaceMock)); }

  MOCK_METHOD(lumora::platform::Accessibility&, accessibility, (), (override));
  MOCK_METHOD(lumora::platform::WindowServer&, windowServer, (), (override));
  MOCK_METHOD(lumora::platform::PrivateWindowServer&, privateWindowServer, (), (override));
  MOCK_METHOD(lumora::platform::ScreenCapture&, screenCapture, (), (override));
  MOCK_METHOD(lumora::platform::Workspace&, workspace, (), (override));
  MOCK_METHOD(lumora::platform::NotificationCenter&, defaultCenter, (), (override));
  MOCK_METHOD(lumora::platform::NotificationCenter&, distributedCenter, (), (override));
  MOCK_METHOD(lumora::platform::UserDefaults&, userDefaults, (), (override));
  MOCK_METHOD(lumora::platform::ApplicationPreferences&, applicationPreferences, (), (override));
  MOCK_METHOD(lumora::platform::LoginItems&, loginItems, (), (override));
  MOCK_METHOD(lumora::platform::Screens&, screens, (), (override));
  MOCK_METHOD(lumora::platform::Events&, events, (), (override));
  MOCK_METHOD(lumora::platform::OwnApplication&, ownApplication, (), (override));

  ::testing::NiceMock<MockWorkspace> workspaceMock;

  // A running application with this pid and policy that the workspace finds by pid.
  std::shared_ptr<::testing::NiceMock<MockRunningApplication>> addApplication(
      lumora::platform::Pid pid,
      lumora::platform::ActivationPolicy policy = lumora::platform::ActivationPolicy::regular) {
    auto app = std::make_shared<::testing::NiceMock<MockRunningApplication>>();
    ON_CALL(*app, processIdentifier()).WillByDefault(::testing::Return(pid));
    ON_CALL(*app, activationPolicy()).WillByDefault(::testing::Return(policy));
    ON_CALL(workspaceMock, runningApplication(pid)).WillByDefault(::testing::Return(app));
    return app;
  }
};

}  // namespace vitrail::testing
