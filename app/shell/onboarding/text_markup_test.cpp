/*
 * Checks markupToHtml against a table of inputs: plain text, bold spans, line breaks, an unpaired
 * marker kept as written, and HTML-special characters escaped. Each failing case prints its input.
 */
#include "app/shell/onboarding/text_markup.h"

#include <gtest/gtest.h>

namespace lumora::app {
namespace {

TEST(TextMarkupTest, BoldSpansAndLineBreaksBecomeRichTextAndTheRestStaysLiteral) {
  struct Case {
    const char* markup;
    const char* html;
  };
  for (const Case& c : {
           Case{"plain", "plain"},
           Case{"Click **Request Access** now.", "Click <b>Request Access</b> now."},
           Case{"one\ntwo\n\nthree", "one<br>two<br><br>three"},
           Case{"**a** and **b**", "<b>a</b> and <b>b</b>"},
           Case{"a **b** c **d", "a <b>b</b> c **d"},
           Case{"you'll see <windows> & more", "you'll see &lt;windows&gt; &amp; more"},
       }) {
    EXPECT_EQ(markupToHtml(QString::fromUtf8(c.markup)).toStdString(), c.html) << c.markup;
  }
}

}  // namespace
}  // namespace lumora::app
