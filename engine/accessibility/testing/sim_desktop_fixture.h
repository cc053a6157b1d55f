#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/accessibility/ax_element.h"
#include "engine/accessibility/private_accessibility.h"
#include "engine/accessibility/testing/sim_specs.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace vitrail::testing {

// A fresh simulated desktop on virtual time for each test, installed as the process's platform
// and runtime for the test's lifetime.
class SimDesktopTest : public ::testing::Test {
 protected:
  explicit SimDesktopTest(lumora::platform::sim::SimDesktopOptions options = {}) : desktop(std::move(options)) {}

  // The window's accessibility element, reached the way the brute-force scan reaches it.
  AXElement windowElement(lumora::platform::WindowNumber number) const {
    const auto window = desktop.window(number);
    EXPECT_TRUE(window) << "no window " << number;
    if (!window) return AXElement();
    return axCreateElementFromToken(window->owner, *window->spec.elementNumber).value_or(AXElement());
  }

  lumora::runtime::Duration elapsed() const { return runtime.now(); }

  lumora::runtime::VirtualRuntime runtime;
  lumora::runtime::ScopedRuntime runtimeScope{runtime};
  lumora::platform::sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope{desktop};
};

}  // namespace vitrail::testing
