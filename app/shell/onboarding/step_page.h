#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/shell/onboarding/symbol_view.h"

namespace lumora::app {

// What one form of a walkthrough step shows, top to bottom.
struct StepForm {
  struct Button {
    QString title;
    std::function<void()> action;
    // The step's main action, drawn filled with the accent colour.
    bool prominent = false;
  };

  Symbol symbol;
  QColor symbolColor;
  QString title;
  // "**bold**" and "\n" line breaks (text_markup.h).
  QString text;
  std::vector<Button> buttons;  // in one row, left to right
  // Between symbol, title, text and buttons.
  int spacing = 20;
};

// One form laid out in a column centred in the page: symbol, title, text, then the buttons in a
// row, all of them large controls.
class StepPage : public QWidget {
 public:
  explicit StepPage(const StepForm& form, QWidget* parent = nullptr);

  // The button showing `title`, or null.
  QPushButton* button(const QString& title) const;
  // What a person reads on the page: the title, and the text as shown (no markup, "\n" between lines).
  QString title() const;
  QString text() const;

 private:
  QLabel* title_;
  QLabel* text_;
};

}  // namespace lumora::app
