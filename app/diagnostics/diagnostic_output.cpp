/*
 * Routes diagnostic lines to one function-static sink, or to standard output when that sink is
 * empty. ScopedDiagnosticSink swaps a sink in and restores the previous one on destruction, so the
 * scopes must end in reverse order of creation.
 */
#include "app/diagnostics/diagnostic_output.h"

#include <iostream>
#include <utility>

namespace lumora::app {
namespace {

DiagnosticSink& currentSink() {
  static DiagnosticSink sink;
  return sink;
}

}  // namespace

void writeDiagnostic(std::string_view line) {
  if (const auto& sink = currentSink()) {
    sink(std::string(line));
    return;
  }
  std::cout << line << std::endl;
}

ScopedDiagnosticSink::ScopedDiagnosticSink(DiagnosticSink sink) : previous_(std::exchange(currentSink(), std::move(sink))) {}

ScopedDiagnosticSink::~ScopedDiagnosticSink() { currentSink() = std::move(previous_); }

}  // namespace lumora::app
