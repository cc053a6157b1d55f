#pragma once

#include <QMetaObject>

#include "runtime/production_runtime.h"

namespace lumora::app {

// Drives the production runtime's main executor from Qt's event loop: main work that becomes
// ready (from any thread) is run on Qt's main thread, and the before-waiting observers run each
// time Qt's loop is about to block. Create it after the QApplication and keep it for the loop's
// lifetime; the runtime must outlive it.
class QtMainLoop {
 public:
  explicit QtMainLoop(runtime::ProductionRuntime& runtime);
  ~QtMainLoop();
  QtMainLoop(const QtMainLoop&) = delete;
  QtMainLoop& operator=(const QtMainLoop&) = delete;

 private:
  runtime::ProductionRuntime& runtime_;
  QMetaObject::Connection aboutToBlock_;
};

}  // namespace lumora::app
