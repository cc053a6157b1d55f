/*
 * Connects the runtime's main-thread work to Qt's loop. A wake-up from any thread queues
 * processDueMainWork onto the application, and the dispatcher's aboutToBlock runs the
 * before-waiting observers. The destructor removes both hooks.
 */
#include "app/qt/qt_main_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace lumora::app {

QtMainLoop::QtMainLoop(runtime::ProductionRuntime& runtime) : runtime_(runtime) {
  QCoreApplication* application = QCoreApplication::instance();
  runtime_.setMainWakeUp([application, &runtime] {
    // Queued onto Qt's main thread; dropped by Qt once the application object is gone.
    QMetaObject::invokeMethod(application, [&runtime] { runtime.processDueMainWork(); }, Qt::QueuedConnection);
  });
  // With no dispatcher on the main thread, the before-waiting observers are never run.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(application->thread())) {
    aboutToBlock_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, application,
                                     [&runtime] { runtime.runBeforeWaitingObservers(); });
  }
  // Runs any work already due when the loop is built.
  runtime_.processDueMainWork();
}

QtMainLoop::~QtMainLoop() {
  runtime_.setMainWakeUp(nullptr);
  QObject::disconnect(aboutToBlock_);
}

}  // namespace lumora::app
