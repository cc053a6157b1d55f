#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lumora::app {

// The application's diagnostic lines ("[DockMonitor] …", "[AppSettings] …"): one line each, on
// standard output unless a sink takes them (a test capturing them, the scenario player stamping
// them with virtual time). Main thread only, like everything that writes them.
void writeDiagnostic(std::string_view line);

using DiagnosticSink = std::function<void(const std::string& line)>;

// Sends the lines to `sink` for the scope's lifetime, then back to whatever took them before.
class ScopedDiagnosticSink {
 public:
  explicit ScopedDiagnosticSink(DiagnosticSink sink);
  ~ScopedDiagnosticSink();
  ScopedDiagnosticSink(const ScopedDiagnosticSink&) = delete;
  ScopedDiagnosticSink& operator=(const ScopedDiagnosticSink&) = delete;

 private:
  DiagnosticSink previous_;
};

}  // namespace lumora::app
