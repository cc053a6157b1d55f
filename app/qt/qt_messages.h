#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <string>
#include <vector>

namespace lumora::app {

// Qt's own messages (its platform plugin's, its widgets') as whole lines of a transcript instead
// of text on standard error, which would cut the transcript's lines wherever the two streams meet.
// While it lives, every message goes to `sink` as the lines qtMessageLines makes of it; then the
// routing in place before it applies again. The sink is called with a lock held: it must not
// route again.
class ScopedQtMessageRouting {
 public:
  using Sink = std::function<void(const std::string& line)>;

  explicit ScopedQtMessageRouting(Sink sink);
  ~ScopedQtMessageRouting();
  ScopedQtMessageRouting(const ScopedQtMessageRouting&) = delete;
  ScopedQtMessageRouting& operator=(const ScopedQtMessageRouting&) = delete;

 private:
  Sink previousSink_;
  QtMessageHandler previousHandler_;
};

// "Qt warning: <text>", one line per line of the message; nothing for the known noise of a
// headless run on the offscreen platform (window operations the plugin does not support, the
// runtime folder the session lacks).
std::vector<std::string> qtMessageLines(QtMsgType type, const QString& message);

}  // namespace lumora::app
