/*
 * gMock doubles of the platform's running application, workspace and platform interfaces, for
 * engine tests that use only the workspace. WorkspaceOnlyPlatform owns a NiceMock workspace that
 * its workspace() returns by default. addApplication makes a NiceMock application, stubs its pid
 * and activation policy, and registers it with that workspace. NiceMock keeps calls the test did
 * not expect quiet. A test therefore adds the applications it needs and then hands the platform to
 * the code under test.
 */
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vitrail::testing {

// The doubles' constructors and destructors are defined once, in workspace_doubles.cpp, so that the
// code of the mocked methods is generated there rather than in every test that includes this header.

class MockRunningApplication : public lumora::platform::RunningApplication {
 public:
  MockRunningApplication();
  ~MockRunningApplication() override;

  // Each override is a gMock method, so a test sets its behaviour with ON_CALL or EXPECT_CALL;
  // value-returning methods left unstubbed return gMock's default for their type.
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
  MockWorkspace();
  ~MockWorkspace() override;

  MOCK_METHOD(std::vector<lumora::platform::RunningApplicationPtr>, runningApplications, (), (override));
  MOCK_METHOD(lumora::platform::RunningApplicationPtr, frontmostApplication, (), (override));
  // Answers with the applications registered through WorkspaceOnlyPlatform::addApplication; any
  // other pid gets gMock's default value for the pointer type.
  MOCK_METHOD(lumora::platform::RunningApplicationPtr, runningApplication, (lumora::platform::Pid), (override));
  MOCK_METHOD(std::optional<std::string>, bundleIdentifierAtURL, (const std::string&), (override));
  MOCK_METHOD(bool, openURL, (const std::string&), (override));
  MOCK_METHOD(lumora::platform::NotificationCenter&, notificationCenter, (), (override));
};

// A platform of which only the workspace is real; any other service a test reaches fails it.
class WorkspaceOnlyPlatform : public lumora::platform::Platform {
 public:
  WorkspaceOnlyPlatform();
  ~WorkspaceOnlyPlatform() override;

  MOCK_METHOD(lumora::platform::Accessibility&, accessibility, (), (override));
  MOCK_METHOD(lumora::platform::WindowServer&, windowServer, (), (override));
  MOCK_METHOD(lumora::platform::PrivateWindowServer&, privateWindowServer, (), (override));
  MOCK_METHOD(lumora::platform::ScreenCapture&, screenCapture, (), (override));
  // The only one of these with a default action, set in the constructor to return workspaceMock; a
  // reference-returning mock without one cannot make a value, and gMock reports the call.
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
      lumora::platform::ActivationPolicy policy = lumora::platform::ActivationPolicy::regular);
};

}  // namespace vitrail::testing
