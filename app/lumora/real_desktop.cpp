/*
 * Runs the application on a live X11 display. It first claims the per-display single-instance
 * socket or hands the request to the copy already running. It then connects the X11 backend,
 * requires a window manager and a configuration folder, and wires Qt-made peripherals into the
 * platform. Next it creates the delegate and updater and runs Qt's event loop. Every setup failure
 * returns status 2. Shutdown order matters: the delegate terminates, the backend reader stops,
 * then the runtime shuts down, all while the platform scope still exists. Loss of the server is
 * told once, whether Qt or the backend notices it first.
 */
#include "app/lumora/real_desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/diagnostics/diagnostic_output.h"
#include "app/lumora/installation.h"
#include "app/lumora/login_program.h"
#include "app/lumora/process_updates.h"
#include "app/qt/qt_main_loop.h"
#include "app/shell/lifecycle/app_delegate.h"
#include "app/shell/onboarding/symbol_view.h"
#include "app/x11/local_input.h"
#include "app/x11/qt_topmost_window.h"
#include "app/x11/single_instance.h"
#include "app/x11/tray_status_item.h"
#include "app/x11/x11_own_window.h"
#include "engine/facade/vitrail.h"
#include "platform/desktop/file_user_defaults.h"
#include "platform/desktop/xdg_autostart_login_items.h"
#include "platform/x11/x11_events.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_session.h"
#include "runtime/production_runtime.h"

namespace lumora::app {
namespace {

constexpr const char* kNeeds =
    "Lumora 2 needs an X11 session with an EWMH window manager (openbox, xfwm4, kwin_x11, marco, muffin) and a dock "
    "or taskbar that publishes icon geometry; `lumora --simulate` runs the simulated desktop anywhere.";

// The status item's symbol, light for the dark bars most docks and taskbars have.
QIcon statusSymbolIcon(const std::string&) {
  // The symbol is painted at six sizes so the icon holds a pixmap near each size a tray may ask
  // for; the string argument is ignored.
  QIcon icon;
  for (const int side : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset keeps the antialiased edge inside the pixmap.
    paintSymbol(painter, Symbol::dockRectangle, QColor(236, 236, 240), QRectF(1, 1, side - 2, side - 2));
    // The painter must end before the pixmap is copied into the icon, or the painting may be
    // incomplete.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

platform::Appearance desktopAppearance() {
  // Qt follows the desktop's colour scheme where the desktop tells one.
  const QColor window = QApplication::palette().color(QPalette::Window);
  // Lightness runs from 0 to 255: a window background of lightness 30 gives dark, 200 gives light,
  // and 128 itself counts as light.
  return window.lightness() < 128 ? platform::Appearance::dark : platform::Appearance::light;
}

// The server went away: said once, whoever notices first (the backend's reader or Qt).
void tellServerGone() {
  static std::atomic<bool> told{false};
  // exchange returns the earlier value atomically, so when two threads report at once only the
  // first prints.
  if (told.exchange(true)) return;
  std::cerr << "lumora: the X server of display " << qEnvironmentVariable("DISPLAY").toStdString()
            << " went away; Lumora 2 quits." << std::endl;
}

}  // namespace

void realDesktopQtMessage(const std::string& line) {
  // The message is matched by substring, so surrounding text in Qt's line does not matter; any
  // other line goes to standard error unchanged.
  if (line.find("The X11 connection broke") != std::string::npos) {
    tellServerGone();
    // Qt exits right after this message, while other threads still run; ending here, without
    // destructors, is the clean way out of a process whose display is gone.
    std::cout.flush();
    std::_Exit(1);
  }
  std::cerr << line << std::endl;
}

std::optional<std::string> realDesktopUnavailable() {
  // Under Wayland, X11 windows are only the ones XWayland shows: the desktop's own stay out of sight.
  if (qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland") return std::string("lumora: this is a Wayland session. ") + kNeeds;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return std::string("lumora: there is no X11 display (DISPLAY is not set). ") + kNeeds;
  return std::nullopt;
}

int runRealDesktop(const RealDesktopOptions& options) {
  // The display name keys the single-instance socket, so one copy can run per display.
  const QString display = qEnvironmentVariable("DISPLAY");
  SingleInstance instance;
  const QString request = options.openSettings ? SingleInstance::kSettingsRequest : SingleInstance::kActivateRequest;
  // handedOver: another copy took the request, so this one exits with 0. failed: the socket could
  // not be listened on; this is only reported and the run goes on.
  switch (instance.claim(SingleInstance::socketPath(display), request)) {
    case SingleInstance::Outcome::handedOver:
      std::cout << "Lumora 2 already runs on display " << display.toStdString()
                << (options.openSettings ? "; its settings window opens there." : ".") << std::endl;
      return 0;
    case SingleInstance::Outcome::failed:
      writeDiagnostic("[Lifecycle] Could not listen for other instances: " + instance.failure().toStdString());
      break;
    case SingleInstance::Outcome::first: break;
  }

  QGuiApplication::setWindowIcon(QIcon::fromTheme(installation::kApplicationId));
  // The runtime, its scope and the main loop live until the function returns; the runtime is shut
  // down explicitly at the end, after the reader stops.
  runtime::ProductionRuntime runtime;
  runtime::ScopedRuntime runtimeScope(runtime);
  QtMainLoop mainLoop(runtime);

  std::shared_ptr<platform::x11::X11Session> session;
  try {
    platform::x11::X11Session::Options connection;
    connection.display = display.toStdString();
    // The backend's points are Qt's device-independent pixels.
    if (const QScreen* primary = QGuiApplication::primaryScreen()) connection.scale = primary->devicePixelRatio();
    // This callback may run off the main thread, so it posts the exit to the main queue instead of
    // calling Qt directly.
    connection.connectionLost = [&runtime](const std::string&) {
      tellServerGone();
      runtime.main().post([] { QApplication::exit(1); });
    };
    session = platform::x11::X11Session::connect(std::move(connection));
  } catch (const platform::x11::XConnectionError& e) {
    std::cerr << "lumora: " << e.what() << std::endl;
    return 2;
  }
  const bool windowManager = session->store().read([](const platform::x11::DesktopModel& m) { return m.windowManagerPresent; });
  if (!windowManager) {
    std::cerr << "lumora: display " << display.toStdString() << " has no EWMH window manager. " << kNeeds << std::endl;
    return 2;
  }

  const auto report = [](const std::string& line) { writeDiagnostic(line); };
  auto environment = platform::desktop::processEnvironment();
  const auto defaultsFile = platform::desktop::FileUserDefaults::defaultPath(environment);
  const auto autostartEntry = platform::desktop::XdgAutostartLoginItems::defaultEntryPath(environment);
  // Both paths come from the environment; if either is missing, the run ends before any platform
  // is made.
  if (!defaultsFile || !autostartEntry) {
    std::cerr << "lumora: no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)." << std::endl;
    return 2;
  }
  platform::x11::X11Platform::Peripherals peripherals;
  peripherals.userDefaults = std::make_unique<platform::desktop::FileUserDefaults>(*defaultsFile, report);
  peripherals.loginItems =
      std::make_unique<platform::desktop::XdgAutostartLoginItems>(*autostartEntry, programToStartAtLogin().string());
  peripherals.openURL = [](const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  };
  peripherals.toolkit.makeStatusItem = []() -> std::shared_ptr<platform::StatusItem> {
    // Without a tray the factory returns null and reports how to reach the settings instead.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
      writeDiagnostic("[Lifecycle] No system tray on this desktop: run `lumora --settings` to open the settings.");
      return nullptr;
    }
    return std::make_shared<TrayStatusItem>(statusSymbolIcon);
  };
  peripherals.toolkit.makeTopmostWindow = [](const platform::Rect& contentRect) {
    return std::make_unique<QtTopmostWindow>(contentRect);
  };
  peripherals.toolkit.appearance = desktopAppearance;
  peripherals.report = report;
  platform::x11::X11Platform desktop(session, std::move(peripherals));
  platform::ScopedPlatform platformScope(desktop);

  X11OwnWindowFactory windows;
  // The event layer asks the window factory which top-level windows are the application's own.
  desktop.x11Events().setOwnWindowTest([&windows](std::uint32_t topLevel) { return windows.isOwnTopLevel(topLevel); });
  // Local Qt input is fed into the platform's event stream, limited to windows the factory owns.
  LocalInput input([&desktop](const platform::Event& e) { return desktop.x11Events().deliverLocal(e); },
                   [&windows](const QWindow* w) { return windows.owns(w); });

  auto& engine = vitrail::Vitrail::shared();
  // Not offline: the real feed is used.
  ProcessUpdates updates(windows, false);
  // Quitting leaves Qt's event loop; the check callback makes the updater on first use.
  auto delegate = AppDelegate::create({engine, windows, [] { QApplication::quit(); }, [&updates] { updates.checkForUpdates(); }});
  // Given after creation because the delegate's callbacks need the updater, and the updater needs
  // the delegate to end it on restart.
  updates.quitWith(delegate);
  // Holds the delegate weakly, so a request after it is gone does nothing; an activate request
  // opens nothing, and only the settings request acts.
  instance.onRequest = [weak = std::weak_ptr<AppDelegate>(delegate)](const QString& asked) {
    auto self = weak.lock();
    if (self && asked == SingleInstance::kSettingsRequest) self->openSettings();
  };
  delegate->applicationDidFinishLaunching();
  if (options.openSettings) delegate->openSettings();
  const int status = QApplication::exec();
  // Runs however the loop ended, including after loss of the server.
  delegate->terminate();
  // The reader reports to the runtime, whose work reaches the platform: both stop before the platform goes.
  session->stopReading();
  runtime.shutdown();
  return status;
}

}  // namespace lumora::app
