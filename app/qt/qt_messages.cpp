#include "app/qt/qt_messages.h"

#include <QStringList>
#include <mutex>
#include <utility>

namespace lumora::app {
namespace {

// The window operations the offscreen platform leaves to the base plugin, which only says that it
// does not support them ("This plugin does not support propagateSizeHints()"), and the notes on the
// runtime folder a headless session lacks ("QStandardPaths: XDG_RUNTIME_DIR not set, …"): neither
// says anything about the application.
constexpr const char* kOffscreenNoise[] = {"This plugin does not support ", "QStandardPaths: "};

const char* kindOf(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
  }
  return "message";
}

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

ScopedQtMessageRouting::Sink& currentSink() {
  static ScopedQtMessageRouting::Sink sink;
  return sink;
}

void route(QtMsgType type, const QMessageLogContext&, const QString& message) {
  const std::vector<std::string> lines = qtMessageLines(type, message);
  std::lock_guard lock(sinkMutex());
  if (const auto& sink = currentSink()) {
    for (const std::string& line : lines) sink(line);
  }
}

}  // namespace

std::vector<std::string> qtMessageLines(QtMsgType type, const QString& message) {
  for (const char* noise : kOffscreenNoise) {
    if (message.startsWith(QLatin1String(noise))) return {};
  }
  std::vector<std::string> lines;
  const std::string prefix = std::string("Qt ") + kindOf(type) + ": ";
  for (const QString& line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    lines.push_back(prefix + line.toStdString());
  }
  return lines;
}

ScopedQtMessageRouting::ScopedQtMessageRouting(Sink sink) {
  {
    std::lock_guard lock(sinkMutex());
    previousSink_ = std::exchange(currentSink(), std::move(sink));
  }
  previousHandler_ = qInstallMessageHandler(route);
}

ScopedQtMessageRouting::~ScopedQtMessageRouting() {
  qInstallMessageHandler(previousHandler_);
  std::lock_guard lock(sinkMutex());
  currentSink() = std::move(previousSink_);
}

}  // namespace lumora::app
