#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/shell/update/updater.h"
#include "runtime/subscription.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QHBoxLayout;
class QTextBrowser;

namespace lumora::app {

struct UpdateForm;

// The updater's own window content: one form per updater state (checking, up to date, a new
// version with its release notes, download progress, ready to install, installed, an error), with
// the buttons that move the updater on. Main thread only; follows the updater until destroyed.
class UpdateDialog : public QWidget {
 public:
  struct Hooks {
    // Closes the window that shows the dialog (its owner dismisses the updater then).
    std::function<void()> close;
    // Starts the installed version; none when this process cannot relaunch itself.
    std::function<void()> relaunch;
    // The dialog took a new size for its new state; the window follows.
    std::function<void()> resized;
  };

  static constexpr int kWidth = 560;

  // Shows the updater's state and follows it.
  UpdateDialog(Updater& updater, Hooks hooks, QWidget* parent = nullptr);

  // Shows `state`: the dialog calls it for every state the updater announces.
  void present(const UpdaterState& state);
  // Its width, and the height the current state's content takes.
  QSize preferredSize() const;

  QString titleText() const;
  QString messageText() const;
  // The button showing `title`, or null.
  QPushButton* button(const QString& title) const;
  // Shown while a check, download or install runs.
  QProgressBar* progressBar() const { return progress_; }
  // Shown with a new version that has release notes.
  QTextBrowser* releaseNotes() const { return notes_; }

 private:
  void apply(const UpdateForm& form);
  void showNotes(const ReleaseNotes& notes);
  void setButtons(const UpdateForm& form);
  void closeWindow() const;
  void skipVersion() const;
  void installAndRelaunch();
  void relaunch() const;

  Updater& updater_;
  Hooks hooks_;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* notesLabel_ = nullptr;
  QTextBrowser* notes_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QHBoxLayout* buttonRow_ = nullptr;
  std::vector<QPushButton*> buttons_;
  std::vector<QString> shownButtonTitles_;
  ReleaseNotes shownNotes_;
  // "Install and Relaunch" was pressed and its install has not ended yet.
  bool relaunchOnceInstalled_ = false;
  runtime::Subscription subscription_;
};

}  // namespace lumora::app
