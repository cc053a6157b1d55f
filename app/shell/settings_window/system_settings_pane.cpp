/*
 * Builds a pane with a Startup section and an Updates section. The launch-at-login switch is bound
 * through changes_, reading launchAtLogin and writing through switchLaunchAtLogin. Beneath it, an
 * error line follows lastLaunchAtLoginError; it is shown only when a failure is stored, and it
 * reports its size change to the form. The Updates section holds one button that runs the callback
 * given to the constructor.
 */
#include "app/shell/settings_window/system_settings_pane.h"

#include <QVBoxLayout>

#include "app/settings/settings_keys.h"
#include "app/shell/settings_window/bound_controls.h"
#include "app/shell/settings_window/settings_style.h"

namespace lumora::app {
namespace {

namespace key = settings_key;

constexpr int kErrorSpacing = 4;

QLabel* makeErrorLine() {
  auto* line = new QLabel;
  // Naming the label after the error key lets it be looked up by object name.
  line->setObjectName(QString::fromUtf8(key::lastLaunchAtLoginError));
  line->setWordWrap(true);
  QFont font = line->font();
  font.setPixelSize(settings_style::kErrorPixelSize);
  line->setFont(font);
  // The colour goes into the palette's WindowText role, which QLabel draws its text with.
  QPalette palette = line->palette();
  palette.setColor(QPalette::WindowText, settings_style::kError);
  line->setPalette(palette);
  return line;
}

}  // namespace

SystemSettingsPane::SystemSettingsPane(AppSettings& settings, std::function<void()> checkForUpdates, QWidget* parent)
    : FormPane(parent), changes_(settings) {
  FormSection* startup = addSection(QStringLiteral("Startup"));
  const QString title = QStringLiteral("Launch at login");
  // Only the user's own change applies the login item; the model's snapping back after a failed
  // registration must not apply it again, which would clear the error it just published.
  SwitchButton* toggle = makeBoundSwitch(changes_, key::launchAtLogin,
                                         {[&settings] { return settings.launchAtLogin(); },
                                          [&settings](bool enabled) { settings.switchLaunchAtLogin(enabled); }},
                                         {.title = title});
  QLabel* error = makeErrorLine();
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kErrorSpacing);
  column->addWidget(makeLabeledRow(title, toggle));
  column->addWidget(error);
  startup->addRow(content);
  // The lambda captures the label and settings. Each time it runs, it rewrites the text, shows the
  // line only when a failure exists, and tells the form the content height changed.
  changes_.follow(key::lastLaunchAtLoginError, [this, error, &settings] {
    const std::optional<std::string>& failure = settings.lastLaunchAtLoginError();
    error->setText(failure ? QStringLiteral("Failed to change launch-at-login setting: ") + QString::fromStdString(*failure)
                           : QString());
    error->setVisible(failure.has_value());
    contentSizeChanged(error);
  });

  FormSection* updates = addSection(QStringLiteral("Updates"));
  QPushButton* check = makeFormButton(QStringLiteral("Check for Updates"), std::move(checkForUpdates));
  auto* checkRow = new QWidget;
  auto* checkLayout = new QHBoxLayout(checkRow);
  checkLayout->setContentsMargins(0, 0, 0, 0);
  checkLayout->addWidget(check);
  // The stretch keeps the button at its natural width, on the left.
  checkLayout->addStretch();
  updates->addRow(checkRow);
}

}  // namespace lumora::app
