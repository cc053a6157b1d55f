/*
 * Defines the doubles' constructors and destructors, and wires WorkspaceOnlyPlatform so that
 * workspace() returns its own workspace mock and each added application answers its pid and policy
 * and can be found by that pid.
 */
#include "engine/model/testing/workspace_doubles.h"

namespace vitrail::testing {

MockRunningApplication::MockRunningApplication() = default;
MockRunningApplication::~MockRunningApplication() = default;

MockWorkspace::MockWorkspace() = default;
MockWorkspace::~MockWorkspace() = default;

WorkspaceOnlyPlatform::WorkspaceOnlyPlatform() {
  ON_CALL(*this, workspace()).WillByDefault(::testing::ReturnRef(workspaceMock));
}
WorkspaceOnlyPlatform::~WorkspaceOnlyPlatform() = default;

std::shared_ptr<::testing::NiceMock<MockRunningApplication>> WorkspaceOnlyPlatform::addApplication(
    lumora::platform::Pid pid, lumora::platform::ActivationPolicy policy) {
  auto app = std::make_shared<::testing::NiceMock<MockRunningApplication>>();
  ON_CALL(*app, processIdentifier()).WillByDefault(::testing::Return(pid));
  ON_CALL(*app, activationPolicy()).WillByDefault(::testing::Return(policy));
  // A later addApplication with the same pid wins, since gMock uses the newest matching ON_CALL.
  ON_CALL(workspaceMock, runningApplication(pid)).WillByDefault(::testing::Return(app));
  return app;
}

}  // namespace vitrail::testing
