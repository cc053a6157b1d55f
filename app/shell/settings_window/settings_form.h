#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <vector>

namespace lumora::app {

// Gives a control the accessibility label and hint of the setting it edits; neither shows as text.
void describe(QWidget* control, const QString& label, const QString& hint = {});

// A label in the form's body font.
QLabel* makeFormLabel(const QString& text);

// A push button in the form's look that runs `action` when clicked.
QPushButton* makeFormButton(const QString& title, std::function<void()> action);

// A row with `title` at the leading edge and `control` at the trailing edge.
QWidget* makeLabeledRow(const QString& title, QWidget* control);

// A section of a grouped form: its title over a rounded box whose rows are parted by hairlines.
class FormSection : public QWidget {
 public:
  explicit FormSection(const QString& title, QWidget* parent = nullptr);

  QString title() const { return header_->text(); }

  // Adds `content` as the box's next row; answers the row, which hiding takes away together with
  // its hairline.
  QWidget* addRow(QWidget* content);

 private:
  QLabel* header_;
  QVBoxLayout* rows_;
};

// A settings pane: a grouped form of sections and, after them, a line of buttons at the trailing
// edge. Every pane has the same width; its height follows its content.
class FormPane : public QWidget {
 public:
  static constexpr int kWidth = 520;

  explicit FormPane(QWidget* parent = nullptr);

  FormSection* addSection(const QString& title);
  // The titles of the sections that show, top to bottom.
  std::vector<QString> sectionTitles() const;
  QPushButton* addButton(const QString& title, std::function<void()> action);
  // The height the pane needs at its width.
  int preferredHeight() const;

  // Told after the content changed its height (a row shown or hidden), so the window can follow.
  std::function<void()> onContentSizeChanged;

 protected:
  // After `widget`, somewhere in the pane, was shown or hidden.
  void contentSizeChanged(QWidget* widget) const;

 private:
  QVBoxLayout* column_;
  QHBoxLayout* buttons_ = nullptr;
};

}  // namespace lumora::app
