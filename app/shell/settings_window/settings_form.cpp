/*
 * Builds the grouped settings form: a FormPane stacks FormSections in a column that ends in a
 * stretch, and each section lays out its rows in a painted rounded box with a hairline above every
 * row after the first. Sections and the optional button line are inserted just above that stretch,
 * so content stays at the top and spare height goes below it. When a pane shows or hides a row it
 * calls contentSizeChanged, which updates the enclosing widgets and then calls
 * onContentSizeChanged, the hook the window resizes from.
 */
#include "app/shell/settings_window/settings_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>

#include "app/shell/settings_window/settings_style.h"

namespace lumora::app {
namespace {

constexpr int kPaneMargin = 20;
constexpr int kSectionSpacing = 16;
constexpr int kHeaderSpacing = 6;
constexpr int kHeaderInset = 4;
constexpr int kRowHorizontalPadding = 12;
constexpr int kRowVerticalPadding = 9;
constexpr int kRowMinimumHeight = 22;
constexpr int kBoxRadius = 8;

void setBodyFont(QWidget* widget, bool bold = false) {
  QFont font = widget->font();
  font.setPixelSize(settings_style::kBodyPixelSize);
  font.setBold(bold);
  widget->setFont(font);
}

// The rounded box behind a section's rows.
class SectionBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(settings_style::kSectionBorder, 1));
    painter.setBrush(settings_style::kSectionBackground);
    // Inset by half a pixel so the 1-pixel border runs along pixel centres inside the widget
    // instead of being cut in half at its edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius, kBoxRadius);
  }
};

QFrame* makeHairline() {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, settings_style::kSeparator);
  line->setPalette(palette);
  return line;
}

}  // namespace

void describe(QWidget* control, const QString& label, const QString& hint) {
  control->setAccessibleName(label);
  control->setAccessibleDescription(hint);
}

QLabel* makeFormLabel(const QString& text) {
  auto* label = new QLabel(text);
  setBodyFont(label);
  return label;
}

QPushButton* makeFormButton(const QString& title, std::function<void()> action) {
  auto* button = new QPushButton(title);
  setBodyFont(button);
  // Off, so the button does not become the default button that Return presses when it sits in a
  // dialog.
  button->setAutoDefault(false);
  button->setStyleSheet(settings_style::kButtonStyle);
  // The button is the connection's context, so the connection ends with it; a null action makes
  // clicks do nothing.
  QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
    if (action) action();
  });
  return button;
}

QWidget* makeLabeledRow(const QString& title, QWidget* control) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(makeFormLabel(title));
  layout->addStretch();
  layout->addWidget(control);
  return row;
}

FormSection::FormSection(const QString& title, QWidget* parent) : QWidget(parent), header_(new QLabel(title)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kHeaderSpacing);
  setBodyFont(header_, true);
  header_->setContentsMargins(kHeaderInset, 0, 0, 0);
  column->addWidget(header_);
  auto* box = new SectionBox;
  rows_ = new QVBoxLayout(box);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  column->addWidget(box);
}

QWidget* FormSection::addRow(QWidget* content) {
  auto* row = new QWidget;
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Only rows after the first get a hairline, and it sits inside the row widget, so hiding the row
  // hides its hairline too.
  if (rows_->count() > 0) column->addWidget(makeHairline());
  auto* padded = new QHBoxLayout;
  padded->setContentsMargins(kRowHorizontalPadding, kRowVerticalPadding, kRowHorizontalPadding, kRowVerticalPadding);
  // With 9 pixels of padding above and below, each row is at least 22 + 9 + 9 = 40 pixels tall.
  content->setMinimumHeight(kRowMinimumHeight);
  padded->addWidget(content);
  column->addLayout(padded);
  rows_->addWidget(row);
  return row;
}

FormPane::FormPane(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  setFixedWidth(kWidth);
  column_->setContentsMargins(kPaneMargin, kPaneMargin, kPaneMargin, kPaneMargin);
  column_->setSpacing(kSectionSpacing);
  column_->addStretch();
}

FormSection* FormPane::addSection(const QString& title) {
  auto* section = new FormSection(title);
  column_->insertWidget(column_->count() - 1, section);  // above the closing stretch
  return section;
}

std::vector<QString> FormPane::sectionTitles() const {
  std::vector<QString> titles;
  for (int i = 0; i < column_->count(); ++i) {
    // Items without a widget, such as the stretch or the button line, give null here and are
    // skipped; isVisibleTo counts sections that would show with the pane even while the pane
    // itself is hidden.
    const auto* section = dynamic_cast<const FormSection*>(column_->itemAt(i)->widget());
    if (section != nullptr && section->isVisibleTo(this)) titles.push_back(section->title());
  }
  return titles;
}

QPushButton* FormPane::addButton(const QString& title, std::function<void()> action) {
  if (buttons_ == nullptr) {
    buttons_ = new QHBoxLayout;
    buttons_->addStretch();
    // The button line goes above the closing stretch, after the sections added so far; a section
    // added later lands below it, so panes add their sections before their first button.
    column_->insertLayout(column_->count() - 1, buttons_);
  }
  QPushButton* button = makeFormButton(title, std::move(action));
  buttons_->addWidget(button);
  return button;
}

int FormPane::preferredHeight() const {
  // Uses heightForWidth when the layout supports it, so content whose height depends on its width
  // is measured at the fixed 520-pixel width rather than by its plain size hint.
  return hasHeightForWidth() ? heightForWidth(kWidth) : sizeHint().height();
}

void FormPane::contentSizeChanged(QWidget* widget) const {
  // Showing or hiding a widget tells only the layout around it; the ones further out keep their
  // sizes until the event loop lays the pane out again, so they are told here and the new height
  // is known at once.
  for (QWidget* around = widget->parentWidget(); around != nullptr && around != this;
       around = around->parentWidget()) {
    around->updateGeometry();
  }
  if (onContentSizeChanged) onContentSizeChanged();
}

}  // namespace lumora::app
