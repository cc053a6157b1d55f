// Lumora while the desktop around it changes: the dock or the window manager ends and starts again,
// an application dies while its cards show. Lumora keeps running and hovering keeps working.
#include <gtest/gtest.h>

#include "platform/x11/testing/test_client.h"
#include "tests/e2e/lumora_on_x.h"

namespace lumora::tests {
namespace {

namespace xt = platform::x11::testing;

constexpr std::uint32_t kRed = 0xc02828;
constexpr std::uint32_t kBlue = 0x2858c8;

xt::XSessionOptions withTint2() {
  xt::XSessionOptions options;
  options.dock = xt::Dock::tint2;
  return options;
}

// Rests on the window's button until its card shows the window, then leaves until the panel is gone.
void hoverAndLeave(LumoraOnX& desktop, xcb_window_t window, std::uint32_t colour) {
  const auto button = desktop.dockButton(window);
  ASSERT_TRUE(button);
  ASSERT_NE(desktop.hoverUntilPanel(middle(*button)), 0u) << "no panel on the button";
  EXPECT_EQ(desktop.cardsShowing({{window, colour}}).size(), 1u) << "the card does not show the window";
  desktop.x().movePointer(desktop.session().options().width / 2, 40);
  EXPECT_TRUE(desktop.waitFor([&] { return desktop.panel() == 0; }));
}

struct RestartCase {
  const char* name;
  std::function<void(xt::XSession&)> restart;
  // The line lumora prints about it, "%" standing for the new process's pid; none if it says nothing.
  std::string line;
  std::function<pid_t(xt::XSession&)> newPid;
  friend void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }
};

class SessionRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(SessionRestart, HoveringWorksAgainOnceItIsBack) {
  LumoraOnX desktop(withTint2());
  xt::TestClient client(desktop.session());
  const xcb_window_t window = client.newWindow(400, 300, kRed, "normal", "Red window");
  hoverAndLeave(desktop, window, kRed);

  GetParam().restart(desktop.session());
  if (!GetParam().line.empty()) {
    std::string line = GetParam().line;
    line.replace(line.find('%'), 1, std::to_string(GetParam().newPid(desktop.session())));
    EXPECT_TRUE(desktop.waitFor([&] { return desktop.linesEqualTo(line) == 1; })) << "expected once: " << line;
  }
  hoverAndLeave(desktop, window, kRed);
  EXPECT_TRUE(desktop.lumora().running());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SessionRestart,
    ::testing::Values(
        RestartCase{"DockKilledAndStartedAgain",
                    [](xt::XSession& s) {
                      s.stopDock();
                      s.startDock();
                    },
                    "[DockMonitor] The Dock started again (pid %); hovering follows it.",
                    [](xt::XSession& s) { return s.dockPid(); }},
        RestartCase{"WindowManagerReplaced",
                    [](xt::XSession& s) {
                      s.stopWindowManager();
                      s.startWindowManager();
                    },
                    "", nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ClientFault, AClientKilledWhileItsCardsShowTakesThePanelAwayAndLumoraGoesOn) {
  LumoraOnX desktop(withTint2());
  auto client = std::make_unique<xt::TestClient>(desktop.session());
  const xcb_window_t red = client->newWindow(400, 300, kRed, "normal", "Red window");
  const xcb_window_t blue = client->newWindow(400, 300, kBlue, "normal", "Blue window");
  const auto button = desktop.dockButton(red);
  ASSERT_TRUE(button);
  ASSERT_NE(desktop.hoverUntilPanel(middle(*button)), 0u);
  ASSERT_EQ(desktop.cardsShowing({{red, kRed}, {blue, kBlue}}).size(), 2u);

  // The pointer stays on the button: the panel goes with the application's last window.
  client->kill();
  EXPECT_TRUE(desktop.waitFor([&] { return desktop.panel() == 0; })) << "the panel outlived the client";
  EXPECT_TRUE(desktop.lumora().running());

  // Another client's window gets its panel as before, once the pointer came to its button anew (resting
  // where the dead client's button was, it still counts as on that application's icon).
  desktop.x().movePointer(desktop.session().options().width / 2, 40);
  client = std::make_unique<xt::TestClient>(desktop.session());
  const xcb_window_t next = client->newWindow(400, 300, kBlue, "normal", "Next window");
  hoverAndLeave(desktop, next, kBlue);
}

}  // namespace
}  // namespace lumora::tests
