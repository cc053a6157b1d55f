// lumora: the application. On this machine it runs on the simulated desktop: a scenario played in
// virtual time (headless), or the live view in a real window.
#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/lumora/live_simulation.h"
#include "app/lumora/scenario_player.h"
#include "app/qt/qt_messages.h"

namespace {

int usage() {
  std::cerr << "usage: lumora --scenario FILE [--out FOLDER] [--engine-log=all]\n"
               "       lumora --simulate [FILE] [--overlay TEXT]\n";
  return 64;
}

struct Arguments {
  std::optional<std::string> scenario;
  std::optional<std::string> simulate;
  std::optional<std::string> overlay;
  bool simulateRequested = false;
  std::string outputFolder;
  bool allEngineLines = false;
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
    } else if (arg == "--simulate") {
      args.simulateRequested = true;
      if (hasValue) args.simulate = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (args.scenario.has_value() == args.simulateRequested) return std::nullopt;
  if (args.overlay && !args.simulateRequested) return std::nullopt;
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = parse(argc, argv);
  if (!args) return usage();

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

  QApplication application(argc, argv);
  return lumora::app::runLiveSimulation(args->simulate, args->overlay);
}
