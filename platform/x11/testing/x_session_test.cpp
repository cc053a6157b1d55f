#include "platform/x11/testing/x_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/x11/testing/test_client.h"

namespace lumora::platform::x11::testing {
namespace {

TEST(XSessionTest, Smoke) {
  XSessionOptions options;
  options.dock = Dock::tint2;
  auto session = XSession::start(options);
  TestClient client(*session);
  const xcb_window_t w = client.newWindow(300, 200, 0xff8000, "normal", "Hello");
  auto& x = session->connection();
  EXPECT_TRUE(XSession::waitFor([&] { return x.items(w, "_NET_WM_ICON_GEOMETRY").size() == 4; }, std::chrono::seconds(5)));
  session->saveScreenshot("/tmp/xexp/smoke.png");
}

}  // namespace
}  // namespace lumora::platform::x11::testing
