// Renders the settings window, title bar included, showing each pane to
// /tmp/settings-shots/<pane>.png, plus the states that change a pane's look.

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/qt/sim_own_window.h"
#include "app/settings/app_settings.h"
#include "app/shell/permissions/permissions_manager.h"
#include "app/shell/settings_window/pane_icons.h"
#include "app/shell/settings_window/settings_window_controller.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace {

namespace app = lumora::app;
namespace sim = lumora::platform::sim;
namespace runtime = lumora::runtime;

// Output folder; main creates it before any picture is written.
const QString kFolder = QStringLiteral("/tmp/settings-shots");

struct Snapshot {
  const char* name;
  const char* pane;
  // Done once the window shows, before the picture is taken.
  std::function<void(app::AppSettings&, sim::SimDesktop&)> prepare{};
};

// Builds a fresh virtual clock, simulated desktop, settings and window for each snapshot, so a
// state prepared for one picture never carries into the next; answers whether the picture was
// written.
bool render(const Snapshot& snapshot) {
  runtime::VirtualRuntime virtualTime;
  runtime::ScopedRuntime runtimeScope(virtualTime);
  // Accessibility untrusted and Screen Recording granted, so the permissions pane shows one
  // missing and one granted status.
  sim::SimDesktop desktop(sim::SimDesktopOptions{.accessibilityTrusted = false, .screenRecordingGranted = true});
  lumora::platform::ScopedPlatform platformScope(desktop);
  app::AppSettings settings(desktop.userDefaults(), desktop.loginItems());
  auto permissions = app::PermissionsManager::create();
  permissions->startMonitoring();
  app::SimOwnWindowFactory windows(desktop);
  // Both callbacks do nothing, as no snapshot presses the buttons that use them.
  app::SettingsWindowController controller(windows, {settings, permissions, [] {}, [] {}});

  controller.show();
  controller.content().selectPane(snapshot.pane);
  // The pane is selected first, so prepare changes a pane that is already shown, and any row it
  // shows or hides resizes the window.
  if (snapshot.prepare) snapshot.prepare(settings, desktop);
  // Runs the virtual clock through a whole resize animation, so the picture shows the window at
  // its final size rather than midway.
  virtualTime.advanceBy(app::SettingsWindowController::kResizeDuration);

  const QString path = kFolder + "/" + snapshot.name + ".png";
  const QImage picture = windows.pictures().front().image;
  if (!picture.save(path)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// The toolbar's symbols, large, plain above and checked below.
bool renderIcons() {
  constexpr int kSide = 96;
  const app::PaneSymbol symbols[] = {app::PaneSymbol::gearshape, app::PaneSymbol::rectangleOnRectangle,
                                     app::PaneSymbol::dockRectangle, app::PaneSymbol::lockShield,
                                     app::PaneSymbol::macwindow};
  // Five symbols across and two states down: a 480 by 192 sheet of 96-pixel cells.
  QImage sheet(kSide * 5, kSide * 2, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (int i = 0; i < 5; ++i) {
    const QIcon icon = app::paneIcon(symbols[i]);
    painter.drawPixmap(i * kSide, 0, icon.pixmap(QSize(kSide, kSide), QIcon::Normal, QIcon::Off));
    // The lower row draws each icon's On state, the look of a checked toolbar item.
    painter.drawPixmap(i * kSide, kSide, icon.pixmap(QSize(kSide, kSide), QIcon::Normal, QIcon::On));
  }
  const QString path = kFolder + "/toolbar-icons.png";
  std::printf("%s\n", qPrintable(path));
  return sheet.save(path);
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is made, since the platform plugin is chosen when it starts; offscreen
  // lets this run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QDir().mkpath(kFolder);
  const Snapshot snapshots[] = {
      {"general", "general"},
      {"preview", "preview"},
      {"preview-full-size-on", "preview",
       [](app::AppSettings& settings, sim::SimDesktop&) { settings.setShowFullSizePreview(true); }},
      {"dock", "dock"},
      {"permissions", "permissions"},
      {"system", "system"},
      {"system-login-failed", "system",
       [](app::AppSettings& settings, sim::SimDesktop& desktop) {
         // Registration is made to fail before launch at login is switched on, so the picture
         // shows the pane's error line.
         desktop.loginItemsSim().setRegisterFailure("The operation couldn’t be completed. Operation not permitted");
         settings.switchLaunchAtLogin(true);
       }},
  };
  bool allWritten = true;
  // The render call comes first so one failed snapshot never skips the rest, which && would do
  // once allWritten were false.
  for (const Snapshot& snapshot : snapshots) allWritten = render(snapshot) && allWritten;
  allWritten = renderIcons() && allWritten;
  return allWritten ? 0 : 1;
}
