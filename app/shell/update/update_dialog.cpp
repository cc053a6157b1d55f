#include "app/shell/update/update_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/platform.h"

namespace lumora::app {
using namespace update_state;

namespace {

constexpr int kMargin = 20;
constexpr int kSymbolSize = 64;
constexpr int kColumnSpacing = 16;
constexpr int kTextWidth = UpdateDialog::kWidth - 2 * kMargin - kSymbolSize - kColumnSpacing;
constexpr int kTitlePixelSize = 15;
constexpr int kTextPixelSize = 13;
constexpr int kNotesHeight = 220;
constexpr int kButtonHeight = 28;
constexpr int kButtonMinimumWidth = 96;

const QColor kWindowBackground{0xec, 0xec, 0xec};
const QColor kSecondaryText{0x55, 0x55, 0x58};
const QString kProminentButtonStyle = QStringLiteral(
    "QPushButton { background: #0a84ff; color: white; border: none; border-radius: 6px; padding: 0 14px; }"
    "QPushButton:hover { background: #2a94ff; }"
    "QPushButton:pressed { background: #006ee0; }");
const QString kPlainButtonStyle = QStringLiteral(
    "QPushButton { background: white; color: #1d1d1f; border: 1px solid #c6c6c8; border-radius: 6px;"
    " padding: 0 14px; }"
    "QPushButton:hover { background: #f7f7f7; }"
    "QPushButton:pressed { background: #e6e6e8; }");

// The application's symbol with a downward arrow: a rounded square in the accent's blues.
class UpdateSymbol : public QWidget {
 public:
  UpdateSymbol() { setFixedSize(kSymbolSize, kSymbolSize); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = QRectF(rect()).adjusted(2, 2, -2, -2);
    QLinearGradient fill(square.topLeft(), square.bottomLeft());
    fill.setColorAt(0, QColor(0x4d, 0xa8, 0xff));
    fill.setColorAt(1, QColor(0x0a, 0x64, 0xd8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(square, square.width() * 0.22, square.width() * 0.22);

    const double unit = square.width() / 12;
    const QPointF centre = square.center();
    QPen stroke(Qt::white, unit * 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    // The arrow, then the tray it points into.
    painter.drawLine(QPointF(centre.x(), centre.y() - 3.6 * unit), QPointF(centre.x(), centre.y() + 1.6 * unit));
    QPainterPath head;
    head.moveTo(centre.x() - 2.2 * unit, centre.y() - 0.6 * unit);
    head.lineTo(centre.x(), centre.y() + 1.6 * unit);
    head.lineTo(centre.x() + 2.2 * unit, centre.y() - 0.6 * unit);
    painter.drawPath(head);
    QPainterPath tray;
    tray.moveTo(centre.x() - 3.6 * unit, centre.y() + 1.2 * unit);
    tray.lineTo(centre.x() - 3.6 * unit, centre.y() + 3.6 * unit);
    tray.lineTo(centre.x() + 3.6 * unit, centre.y() + 3.6 * unit);
    tray.lineTo(centre.x() + 3.6 * unit, centre.y() + 1.2 * unit);
    painter.drawPath(tray);
  }
};

// Release notes come from the update server as one document; nothing it refers to (images, style
// sheets, local files) is loaded, and links open in the person's browser.
class ReleaseNotesBrowser : public QTextBrowser {
 public:
  ReleaseNotesBrowser() {
    setOpenLinks(false);
    setFixedHeight(kNotesHeight);
    QObject::connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& link) {
      if (link.scheme() == "https" || link.scheme() == "http") {
        platform::current().workspace().openURL(link.toString().toStdString());
      }
    });
  }

  QVariant loadResource(int, const QUrl&) override { return {}; }
};

QLabel* makeLabel(int pixelSize, bool bold, QColor colour) {
  auto* label = new QLabel;
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  label->setWordWrap(true);
  label->setFixedWidth(kTextWidth);
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// Word-wrapped labels take the height of their text at the column's width.
void setWrappedText(QLabel* label, const QString& text) {
  label->setText(text);
  // An empty label has no height for any width.
  label->setFixedHeight(text.isEmpty() ? 0 : label->heightForWidth(kTextWidth));
}

QString bytesText(std::int64_t bytes) {
  return QLocale(QLocale::English).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString shown(const AppcastItem& item) { return QString::fromStdString(item.displayVersion); }

}  // namespace

// What the dialog shows for one state.
struct UpdateForm {
  enum class Action { close, download, skip, install, installAndRelaunch, showInFolder, relaunch };
  struct Button {
    QString title;
    Action action;
    bool prominent = false;
  };
  enum class Progress { none, busy, fraction };

  UpdateForm(QString formTitle, QString formMessage, std::vector<Button> formButtons)
      : title(std::move(formTitle)), message(std::move(formMessage)), buttons(std::move(formButtons)) {}

  QString title;
  QString message;
  std::vector<Button> buttons;
  // Buttons before this one sit at the left edge, the rest at the right.
  std::size_t buttonsOnLeft = 0;
  Progress progress = Progress::none;
  std::int64_t received = 0;
  std::int64_t total = 0;
  std::optional<ReleaseNotes> notes;
};

namespace {

using Form = UpdateForm;
using Action = Form::Action;

const Form::Button kOK{"OK", Action::close, true};
const Form::Button kCancel{"Cancel", Action::close};

Form withProgress(Form form, Form::Progress progress) {
  form.progress = progress;
  return form;
}

// What the dialog shows in each state.
struct FormFor {
  const std::string& currentVersion;
  bool canRelaunch;

  Form operator()(const Idle&) const { return {"Software Update", "", {kOK}}; }
  Form operator()(const Checking&) const {
    return withProgress({"Checking for updates…", "", {kCancel}}, Form::Progress::busy);
  }
  Form operator()(const UpToDate& state) const {
    return {"Lumora 2 is up to date.",
            QString("Version %1 is the newest version available.").arg(QString::fromStdString(state.currentVersion)),
            {kOK}};
  }
  Form operator()(const Available& state) const {
    Form form{"A new version of Lumora 2 is available!",
              QString("Lumora 2 %1 is now available—you have %2. Would you like to install it now?")
                  .arg(shown(state.item), QString::fromStdString(currentVersion)),
              {{"Skip This Version", Action::skip},
               {"Remind Me Later", Action::close},
               {"Install Update", Action::download, true}}};
    form.buttonsOnLeft = 1;
    if (state.notes.status != ReleaseNotes::Status::none) form.notes = state.notes;
    return form;
  }
  Form operator()(const Downloading& state) const {
    Form form = withProgress({QString("Downloading Lumora 2 %1…").arg(shown(state.item)),
                              QString("%1 of %2").arg(bytesText(state.received), bytesText(state.total)),
                              {kCancel}},
                             Form::Progress::fraction);
    form.received = state.received;
    form.total = state.total;
    return form;
  }
  Form operator()(const ReadyToInstall& state) const {
    const Form::Button install = canRelaunch ? Form::Button{"Install and Relaunch", Action::installAndRelaunch, true}
                                             : Form::Button{"Install", Action::install, true};
    return {QString("Lumora 2 %1 is ready to install.").arg(shown(state.item)),
            "The update was downloaded and its signature verified.",
            {{"Show in Folder", Action::showInFolder}, install}};
  }
  Form operator()(const Installing& state) const {
    return withProgress({QString("Installing Lumora 2 %1…").arg(shown(state.item)), "", {}}, Form::Progress::busy);
  }
  Form operator()(const Installed& state) const {
    Form form{QString("Lumora 2 %1 is installed.").arg(shown(state.item)),
              "Restart Lumora 2 to finish.",
              {{"Later", Action::close}}};
    if (canRelaunch) form.buttons.push_back({"Restart", Action::relaunch, true});
    return form;
  }
  Form operator()(const ShownInFolder& state) const {
    return {QString("Install Lumora 2 %1 by hand.").arg(shown(state.item)),
            QString("Lumora 2 may not replace the folder it runs from, so the folder holding the verified update "
                    "was opened: %1")
                .arg(QString::fromStdString(state.folder.string())),
            {kOK}};
  }
  Form operator()(const Failed& state) const { return {"Update Error", QString::fromStdString(state.message), {kOK}}; }
};

}  // namespace

UpdateDialog::UpdateDialog(Updater& updater, Hooks hooks, QWidget* parent)
    : QWidget(parent), updater_(updater), hooks_(std::move(hooks)) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kWindowBackground);
  setPalette(palette);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  row->setSpacing(kColumnSpacing);
  // The window sizes the dialog (preferredSize()); the layout leaves the limits alone.
  row->setSizeConstraint(QLayout::SetNoConstraint);
  auto* symbol = new UpdateSymbol;
  row->addWidget(symbol, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(8);
  row->addLayout(column);
  title_ = makeLabel(kTitlePixelSize, true, QColor(0x1d, 0x1d, 0x1f));
  message_ = makeLabel(kTextPixelSize, false, kSecondaryText);
  notesLabel_ = makeLabel(kTextPixelSize, true, QColor(0x1d, 0x1d, 0x1f));
  notesLabel_->setText("Release Notes:");
  notes_ = new ReleaseNotesBrowser;
  notes_->setFixedWidth(kTextWidth);
  progress_ = new QProgressBar;
  progress_->setFixedWidth(kTextWidth);
  progress_->setTextVisible(false);
  column->addWidget(title_);
  column->addWidget(message_);
  column->addSpacing(4);
  column->addWidget(notesLabel_);
  column->addWidget(notes_);
  column->addWidget(progress_);
  column->addSpacing(8);
  buttonRow_ = new QHBoxLayout;
  buttonRow_->setSpacing(10);
  column->addLayout(buttonRow_);

  present(updater_.state());
  subscription_ = updater_.stateChanges().subscribe([this](const UpdaterState& state) { present(state); });
}

QString UpdateDialog::titleText() const { return title_->text(); }
QString UpdateDialog::messageText() const { return message_->text(); }

QPushButton* UpdateDialog::button(const QString& title) const {
  for (QPushButton* button : buttons_) {
    if (button->text() == title) return button;
  }
  return nullptr;
}

void UpdateDialog::present(const UpdaterState& state) {
  apply(std::visit(FormFor{updater_.settings().currentVersion, static_cast<bool>(hooks_.relaunch)}, state));
  if (std::holds_alternative<Installing>(state)) return;
  // The install that "Install and Relaunch" started has ended: relaunch when it succeeded. Should
  // the relaunch fail, the installed state's "Restart" is still there.
  const bool relaunchNow = relaunchOnceInstalled_ && std::holds_alternative<Installed>(state);
  relaunchOnceInstalled_ = false;
  if (relaunchNow) relaunch();
}

QSize UpdateDialog::preferredSize() const { return {kWidth, layout()->sizeHint().height()}; }

void UpdateDialog::apply(const UpdateForm& form) {
  setWrappedText(title_, form.title);
  setWrappedText(message_, form.message);
  message_->setVisible(!form.message.isEmpty());
  notesLabel_->setVisible(form.notes.has_value());
  notes_->setVisible(form.notes.has_value());
  if (form.notes) showNotes(*form.notes);
  progress_->setVisible(form.progress != Form::Progress::none);
  if (form.progress == Form::Progress::busy) {
    progress_->setRange(0, 0);
  } else if (form.progress == Form::Progress::fraction) {
    // Per mille: a bar's range is an int, a package's length may not be.
    progress_->setRange(0, 1000);
    progress_->setValue(form.total > 0 ? static_cast<int>(form.received * 1000 / form.total) : 0);
  }
  setButtons(form);
  // At once rather than on a later turn of Qt's loop, which does not turn under virtual time.
  layout()->activate();
  if (preferredSize() == size()) return;
  resize(preferredSize());
  if (hooks_.resized) hooks_.resized();
}

void UpdateDialog::showNotes(const ReleaseNotes& notes) {
  if (notes == shownNotes_) return;
  shownNotes_ = notes;
  switch (notes.status) {
    case ReleaseNotes::Status::none:
    case ReleaseNotes::Status::loading:
      notes_->setPlainText("Loading release notes…");
      break;
    case ReleaseNotes::Status::failed:
      notes_->setPlainText("The release notes could not be loaded.");
      break;
    case ReleaseNotes::Status::loaded:
      if (notes.isHtml) {
        notes_->setHtml(QString::fromStdString(notes.text));
      } else {
        notes_->setPlainText(QString::fromStdString(notes.text));
      }
      break;
  }
}

// Rebuilt only when the titles change: a download's progress keeps its buttons.
void UpdateDialog::setButtons(const UpdateForm& form) {
  std::vector<QString> titles;
  for (const Form::Button& entry : form.buttons) titles.push_back(entry.title);
  if (titles == shownButtonTitles_) return;
  shownButtonTitles_ = titles;
  // Later: the button's own click may be what changed the state.
  for (QPushButton* button : buttons_) {
    button->hide();
    button->deleteLater();
  }
  buttons_.clear();
  while (buttonRow_->count() > 0) delete buttonRow_->takeAt(0);

  for (std::size_t i = 0; i < form.buttons.size(); ++i) {
    const Form::Button& entry = form.buttons[i];
    if (i == form.buttonsOnLeft) buttonRow_->addStretch();
    auto* button = new QPushButton(entry.title);
    QFont font = button->font();
    font.setPixelSize(kTextPixelSize);
    button->setFont(font);
    button->setMinimumSize(kButtonMinimumWidth, kButtonHeight);
    button->setAutoDefault(false);
    button->setDefault(entry.prominent);
    button->setStyleSheet(entry.prominent ? kProminentButtonStyle : kPlainButtonStyle);
    QObject::connect(button, &QPushButton::clicked, this, [this, action = entry.action] {
      switch (action) {
        case Action::close:
          return closeWindow();
        case Action::download:
          return updater_.downloadUpdate();
        case Action::skip:
          return skipVersion();
        case Action::install:
          return updater_.installUpdate();
        case Action::installAndRelaunch:
          return installAndRelaunch();
        case Action::showInFolder:
          return updater_.showPackageInFolder();
        case Action::relaunch:
          return relaunch();
      }
    });
    buttonRow_->addWidget(button);
    // A child added to a shown widget would show only on a later turn of Qt's loop.
    button->setVisible(true);
    buttons_.push_back(button);
  }
  if (form.buttons.size() <= form.buttonsOnLeft) buttonRow_->addStretch();
}

void UpdateDialog::closeWindow() const {
  if (hooks_.close) hooks_.close();
}

void UpdateDialog::skipVersion() const {
  updater_.skipVersion();
  closeWindow();
}

void UpdateDialog::installAndRelaunch() {
  // Before the install starts: it may end at once.
  relaunchOnceInstalled_ = true;
  updater_.installUpdate();
}

void UpdateDialog::relaunch() const {
  if (hooks_.relaunch) hooks_.relaunch();
}

}  // namespace lumora::app
