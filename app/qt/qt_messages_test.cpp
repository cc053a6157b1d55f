/*
 * Checks qtMessageLines against a table of messages, and that nested ScopedQtMessageRouting
 * objects give Qt's messages to the innermost sink while it lives and hand them back to the outer
 * one once it ends.
 */
#include "app/qt/qt_messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One message and the lines expected of it; an empty list means the message is dropped.
struct MessageCase {
  QtMsgType type;
  const char* message;
  std::vector<std::string> lines;
};

TEST(QtMessages, EachLineOfAMessageIsALineOfItsOwnAndTheOffscreenNoiseIsDropped) {
  // The trailing newline of the second case adds no empty third line, since empty parts are
  // skipped; the empty message likewise gives no line at all.
  const MessageCase cases[] = {
      {QtWarningMsg, "QWidget::setMinimumSize: (/QLabel) Negative sizes", {"Qt warning: QWidget::setMinimumSize: (/QLabel) Negative sizes"}},
      {QtCriticalMsg, "first\nsecond\n", {"Qt critical: first", "Qt critical: second"}},
      {QtDebugMsg, "note", {"Qt debug: note"}},
      {QtWarningMsg, "This plugin does not support propagateSizeHints()", {}},
      {QtWarningMsg, "This plugin does not support raise()", {}},
      {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", {}},
      {QtWarningMsg, "QStandardPaths: wrong permissions on runtime directory /tmp/runtime-root, 0755 instead of 0700", {}},
      {QtWarningMsg, "", {}},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(qtMessageLines(c.type, QString::fromUtf8(c.message)), c.lines) << c.message;
  }
}

// Qt's messages reach the innermost routing's sink, whole; leaving it gives them back to the one
// around it.
TEST(QtMessages, MessagesGoToTheInnermostRoutingUntilItEnds) {
  std::vector<std::string> outer;
  std::vector<std::string> inner;
  {
    ScopedQtMessageRouting outerRouting([&outer](const std::string& line) { outer.push_back(line); });
    {
      ScopedQtMessageRouting innerRouting([&inner](const std::string& line) { inner.push_back(line); });
      qWarning("stamped while a scenario plays");
      // Offscreen noise reaches neither sink, because qtMessageLines makes no line of it.
      qWarning("This plugin does not support propagateSizeHints()");
    }
    // The inner routing has ended by now, so this message goes to the outer sink.
    qCritical("after it");
  }
  EXPECT_THAT(inner, ElementsAre("Qt warning: stamped while a scenario plays"));
  EXPECT_THAT(outer, ElementsAre("Qt critical: after it"));
}

}  // namespace
}  // namespace lumora::app
