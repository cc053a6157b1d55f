#include "app/shell/onboarding/text_markup.h"

#include <QStringList>

namespace lumora::app {

QString markupToHtml(const QString& text) {
  const QStringList spans = text.split(QStringLiteral("**"));
  // An odd number of markers leaves the last span without its closing marker.
  const qsizetype boldSpans = spans.size() % 2 == 1 ? spans.size() : spans.size() - 1;
  QString html;
  for (qsizetype i = 0; i < spans.size(); ++i) {
    QString span = spans[i].toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (i % 2 == 0) {
      html += span;
    } else if (i < boldSpans) {
      html += QStringLiteral("<b>") + span + QStringLiteral("</b>");
    } else {
      html += QStringLiteral("**") + span;
    }
  }
  return html;
}

}  // namespace lumora::app
