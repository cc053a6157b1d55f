/*
 * Builds the simulated desktop from a scenario file, or from an empty scenario, runs the whole
 * application on it and shows it in a real Qt window until the Qt event loop ends. The runtime and
 * platform scopes come first, and everything after them is built while they are in place. The
 * delegate hears that launching finished only once the window is shown. After exec returns, the
 * repaint timer stops before the delegate terminates.
 */
#include "app/lumora/live_simulation.h"

#include <QApplication>
#include <QMainWindow>
#include <iostream>

#include "app/lumora/desktop_screenshot.h"
#include "app/lumora/overlay_steps.h"
#include "app/lumora/process_updates.h"
#include "app/qt/qt_main_loop.h"
#include "app/qt/sim_own_window.h"
#include "app/qt/sim_status_menu.h"
#include "app/shell/lifecycle/app_delegate.h"
#include "app/simview/desktop_view.h"
#include "engine/facade/vitrail.h"
#include "platform/sim/scenario/scenario_desktop.h"
#include "platform/sim/scenario/scenario_loader.h"
#include "runtime/production_runtime.h"
#include "runtime/repeating_timer.h"

namespace lumora::app {
namespace {

// The view repaints at this rate, so the clock, the pointer and the application's windows follow.
constexpr runtime::Duration kRepaintInterval = runtime::seconds(1.0 / 30);

}  // namespace

int runLiveSimulation(const std::optional<std::string>& scenarioFile, const std::optional<std::string>& overlayText) {
  // Without a file, the desktop an empty scenario describes.
  auto loaded = scenarioFile ? platform::sim::ScenarioLoader::loadFile(*scenarioFile)
                             : platform::sim::ScenarioLoader::loadString("{}", "(built-in desktop)");
  // A failed load prints its error and returns 1 before any runtime, desktop or window exists.
  if (!loaded) {
    std::cerr << "lumora: " << loaded.error << '\n';
    return 1;
  }

  runtime::ProductionRuntime runtime;
  runtime::ScopedRuntime runtimeScope(runtime);
  QtMainLoop mainLoop(runtime);
  // The simulated desktop's clock starts at the runtime clock's current continuous time.
  auto desktop = platform::sim::scenario::buildDesktop(loaded.scenario->desktop, runtime.clock().continuousNow());
  platform::ScopedPlatform platformScope(*desktop);

  SimOwnWindowFactory windows(*desktop);
  SimStatusMenu statusMenu(*desktop, windows);
  auto& engine = vitrail::Vitrail::shared();
  ProcessUpdates updates(windows, false);
  // Quitting the application ends QApplication::exec below. The update check goes to `updates`,
  // which is captured by reference and is declared before the delegate, so it outlives it.
  auto delegate = AppDelegate::create({engine, windows, [] { QApplication::quit(); }, [&updates] { updates.checkForUpdates(); }});
  updates.quitWith(delegate);

  QMainWindow window;
  // Allocated with new because setCentralWidget hands ownership of the view to the window.
  auto* view = new DesktopView(*desktop);
  attachApplication(*view, *desktop, windows);
  view->setShowsPointer(false);  // the real cursor is the pointer here
  window.setCentralWidget(view);
  window.setWindowTitle("Lumora 2 — simulated desktop");
  window.resize(view->sizeHint());
  window.show();

  delegate->applicationDidFinishLaunching();
  OverlaySteps overlay(*desktop);
  if (overlayText) {
    platform::sim::scenario::OverlayChange change;
    change.text = *overlayText;
    overlay.play(change);
  }
  // Each tick on the runtime's main queue refreshes the view. The lambda holds the raw view
  // pointer, so the timer is stopped right after exec returns, while the window still owns a live
  // view.
  runtime::RepeatingTimer repaint(runtime.main(), kRepaintInterval, [view] { view->refresh(); });
  const int status = QApplication::exec();
  repaint.stop();
  delegate->terminate();
  return status;
}

}  // namespace lumora::app
