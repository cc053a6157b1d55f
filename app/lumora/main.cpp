// lumora: the application. It runs on the real X11 desktop, or on the simulated desktop: a scenario
// played in virtual time (headless), or the live view in a real window.
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/lumora/installation.h"
#include "app/lumora/live_simulation.h"
#include "app/lumora/real_desktop.h"
#include "app/lumora/scenario_player.h"
#include "app/qt/qt_messages.h"

namespace {

int usage(std::ostream& out, int status) {
  out << "usage: lumora [--settings]\n"
         "       lumora --scenario FILE [--out FOLDER] [--engine-log=all]\n"
         "       lumora --simulate [FILE] [--overlay TEXT]\n"
         "       lumora --version | --help\n";
  return status;
}

struct Arguments {
  std::optional<std::string> scenario;
  std::optional<std::string> simulate;
  std::optional<std::string> overlay;
  bool simulateRequested = false;
  bool settings = false;
  std::string outputFolder;
  bool allEngineLines = false;
  bool version = false;
  bool help = false;
};

std::optional<Arguments> parse(int argc, char** argv) {
  Arguments args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0;
    if (arg == "--scenario" && hasValue) {
      args.scenario = argv[++i];
    } else if (arg == "--out" && hasValue) {
      args.outputFolder = argv[++i];
    } else if (arg == "--overlay" && hasValue) {
      args.overlay = argv[++i];
    } else if (arg == "--engine-log=all") {
      args.allEngineLines = true;
    } else if (arg == "--settings") {
      args.settings = true;
    } else if (arg == "--simulate") {
      args.simulateRequested = true;
      if (hasValue) args.simulate = argv[++i];
    } else if (arg == "--version") {
      args.version = true;
    } else if (arg == "--help") {
      args.help = true;
    } else {
      return std::nullopt;
    }
  }
  if (args.version || args.help) return args;
  if (args.scenario && args.simulateRequested) return std::nullopt;
  if ((args.scenario || args.simulateRequested) && args.settings) return std::nullopt;
  if (args.overlay && !args.simulateRequested) return std::nullopt;
  if (!args.scenario && (!args.outputFolder.empty() || args.allEngineLines)) return std::nullopt;
  return args;
}

// Docks match windows to the desktop file by their WM_CLASS, whose class Qt takes from the
// application's name; Wayland and some docks go by the desktop file's name.
void identifyApplication() {
  QCoreApplication::setApplicationName(lumora::app::installation::kApplicationId);
  QGuiApplication::setDesktopFileName(lumora::app::installation::kApplicationId);
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = parse(argc, argv);
  if (!args) return usage(std::cerr, 64);
  if (args->help) return usage(std::cout, 0);
  if (args->version) {
    std::cout << "Lumora 2 " << lumora::app::installation::kVersion << '\n';
    return 0;
  }
  identifyApplication();

  if (args->scenario) {
    // Scenarios run headless: widgets are laid out and painted, never shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every line is flushed as it is written, and Qt's messages come as whole lines of the
    // transcript, so a transcript taken with standard error on standard output reads line by line.
    const auto lineWriter = [](std::ostream& stream) {
      return [&stream](const std::string& line) { stream << line << std::endl; };
    };
    const lumora::app::ScopedQtMessageRouting qtMessages(lineWriter(std::cout));
    QApplication application(argc, argv);
    lumora::app::ScenarioPlayerOptions options;
    options.scenarioFile = *args->scenario;
    options.outputFolder = args->outputFolder.empty()
                               ? std::filesystem::path("out") / std::filesystem::path(*args->scenario).stem()
                               : std::filesystem::path(args->outputFolder);
    options.allEngineLines = args->allEngineLines;
    return lumora::app::playScenario(options, lineWriter(std::cout), lineWriter(std::cerr));
  }

  if (args->simulateRequested) {
    QApplication application(argc, argv);
    return lumora::app::runLiveSimulation(args->simulate, args->overlay);
  }

  if (const auto unavailable = lumora::app::realDesktopUnavailable()) {
    std::cerr << *unavailable << std::endl;
    return 2;
  }
  // The application's own windows go to the same X display the backend watches.
  qputenv("QT_QPA_PLATFORM", "xcb");
  const lumora::app::ScopedQtMessageRouting qtMessages(lumora::app::realDesktopQtMessage);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  return lumora::app::runRealDesktop({args->settings});
}
