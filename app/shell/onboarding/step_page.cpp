/*
 * Builds one walkthrough page from a StepForm: a symbol, a bold centred title, a wrapped rich-text
 * paragraph and a centred row of buttons, stacked in a vertical layout. Stretches above and below
 * the column keep it in the page's middle. Helpers in the unnamed namespace create each widget and
 * the constructor places them. The title and text labels are kept so that title() and text() can
 * read back what the page shows, and button() finds a button by its label.
 */
#include "app/shell/onboarding/step_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/shell/onboarding/text_markup.h"

namespace lumora::app {
namespace {

// Sizes in pixels; the symbol is a square of this side.
constexpr int kSymbolSize = 72;
constexpr int kTitlePixelSize = 26;
constexpr int kTextPixelSize = 14;
constexpr int kTextWidth = 520;
constexpr int kButtonPixelSize = 14;
constexpr int kButtonHeight = 34;
constexpr int kButtonMinimumWidth = 128;
constexpr int kButtonSpacing = 12;
// Alpha applied to the palette's window-text colour so the paragraph reads as secondary text.
constexpr float kSecondaryTextAlpha = 0.72f;

// Filled accent for the step's main action, a plain bordered button for the others.
const QString kProminentButtonStyle = QStringLiteral(
    "QPushButton { background: #0a84ff; color: white; border: none; border-radius: 7px; padding: 0 18px; }"
    "QPushButton:hover { background: #2a94ff; }"
    "QPushButton:pressed { background: #006ee0; }");
const QString kPlainButtonStyle = QStringLiteral(
    "QPushButton { background: white; color: #1d1d1f; border: 1px solid #c6c6c8; border-radius: 7px;"
    " padding: 0 18px; }"
    "QPushButton:hover { background: #f7f7f7; }"
    "QPushButton:pressed { background: #e6e6e8; }");

QLabel* makeTitle(const QString& title) {
  auto* label = new QLabel(title);
  QFont font = label->font();
  font.setPixelSize(kTitlePixelSize);
  font.setBold(true);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The text goes through markupToHtml, so the label is forced to rich text. Its width is fixed so
// that wrapping, and with it the height computed below, is known in advance.
QLabel* makeText(const QString& text) {
  auto* label = new QLabel(markupToHtml(text));
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setFixedWidth(kTextWidth);
  QFont font = label->font();
  font.setPixelSize(kTextPixelSize);
  label->setFont(font);
  QPalette palette = label->palette();
  QColor secondary = palette.color(QPalette::WindowText);
  // Only the alpha changes, so the colour still follows the palette's own window text.
  secondary.setAlphaF(kSecondaryTextAlpha);
  palette.setColor(QPalette::WindowText, secondary);
  label->setPalette(palette);
  // Sized here once: the column's layout would otherwise take the height of the unwrapped text.
  label->setFixedHeight(label->heightForWidth(kTextWidth));
  return label;
}

// autoDefault is off for every button, so focus never makes one the default; setDefault marks only
// the prominent one. The action is captured into the slot by value, and an empty action makes the
// click do nothing.
QPushButton* makeButton(const StepForm::Button& spec) {
  auto* button = new QPushButton(spec.title);
  QFont font = button->font();
  font.setPixelSize(kButtonPixelSize);
  button->setFont(font);
  button->setMinimumSize(kButtonMinimumWidth, kButtonHeight);
  button->setAutoDefault(false);
  button->setDefault(spec.prominent);
  button->setStyleSheet(spec.prominent ? kProminentButtonStyle : kPlainButtonStyle);
  // The button is the context object, so the connection ends when the button is destroyed.
  QObject::connect(button, &QPushButton::clicked, button, [action = spec.action] {
    if (action) action();
  });
  return button;
}

}  // namespace

StepPage::StepPage(const StepForm& form, QWidget* parent)
    : QWidget(parent), title_(makeTitle(form.title)), text_(makeText(form.text)) {
  // form.spacing separates every item in the column. The stretches at both ends centre the column
  // vertically, and those at both ends of the row centre the buttons.
  auto* column = new QVBoxLayout(this);
  column->setSpacing(form.spacing);
  column->addStretch();
  column->addWidget(new SymbolView(form.symbol, form.symbolColor, kSymbolSize), 0, Qt::AlignHCenter);
  column->addWidget(title_, 0, Qt::AlignHCenter);
  column->addWidget(text_, 0, Qt::AlignHCenter);
  auto* row = new QHBoxLayout;
  row->setSpacing(kButtonSpacing);
  row->addStretch();
  // Buttons keep the form's order, left to right; an empty list leaves an empty row.
  for (const StepForm::Button& spec : form.buttons) row->addWidget(makeButton(spec));
  row->addStretch();
  column->addLayout(row);
  column->addStretch();
}

QString StepPage::title() const { return title_->text(); }

// Parsing the label's HTML drops the tags and turns escaped characters back into the text a reader
// sees.
QString StepPage::text() const {
  QTextDocument shown;
  shown.setHtml(text_->text());
  return shown.toPlainText();
}

// Searches all descendant push buttons recursively and returns the first with exactly this label.
// If two buttons share a label, whichever findChildren lists first wins.
QPushButton* StepPage::button(const QString& title) const {
  for (QPushButton* candidate : findChildren<QPushButton*>()) {
    if (candidate->text() == title) return candidate;
  }
  return nullptr;
}

}  // namespace lumora::app
