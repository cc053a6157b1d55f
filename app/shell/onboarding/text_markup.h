#pragma once

#include <QString>

namespace lumora::app {

// A walkthrough text as rich text for a label: "**…**" spans bold, each "\n" a line break (so
// "\n\n" leaves a blank line between paragraphs), everything else shown literally. An unpaired
// "**" stays as written.
QString markupToHtml(const QString& text);

}  // namespace lumora::app
