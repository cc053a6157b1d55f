/*
 * Drives the whole settings window through its controller on a simulated desktop in virtual time,
 * checking that controls write their settings at once, follow changes made elsewhere, read typed
 * numbers by locale and react to permissions and login-item failures, and that the window follows
 * pane switches. Controls are found with findChild by object name, which is the setting's key or
 * the permission's name, so the tests do not depend on the layout. Timed behaviour, such as the
 * resize animation and permission monitoring, moves on only when a test advances the virtual
 * runtime.
 */
#include "app/shell/settings_window/settings_window_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "app/qt/sim_own_window.h"
#include "app/settings/settings_keys.h"
#include "app/shell/onboarding/symbol_view.h"
#include "app/shell/settings_window/labeled_slider.h"
#include "app/shell/settings_window/permissions_settings_pane.h"
#include "app/shell/settings_window/segmented_picker.h"
#include "app/shell/settings_window/switch_button.h"
#include "engine/permissions/system_permissions.h"
#include "platform/notification_center.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_test_support.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
namespace key = settings_key;
using namespace std::chrono_literals;
using ::testing::Contains;

// Makes `locale` the current one while it lives.
class ScopedLocale {
 public:
  explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  ~ScopedLocale() { QLocale::setDefault(previous_); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  // Built from the default locale before the constructor body sets the new one, so it holds the
  // locale to restore.
  QLocale previous_;
};

// The settings window of a fresh simulated desktop in virtual time, with Accessibility missing and
// Screen Recording granted. Controls are found by their setting's key.
class SettingsWindowTest : public ::testing::Test {
 protected:
  SettingsWindowTest() {
    permissions->startMonitoring();
    // The controller is made here, after all members are built in declaration order, and it is
    // declared last, so it is destroyed before the settings, desktop and runtime it uses.
    controller = std::make_unique<SettingsWindowController>(
        windows, SettingsWindowInputs{settings, permissions, [this] { ++accessibilityPagesOpened; },
                                      [this] { ++updateChecks; }});
  }

  SettingsWindow& content() const { return controller->content(); }
  OwnWindow& window() const { return controller->window(); }

  template <class Control>
  Control* control(const char* name) const {
    auto* found = content().findChild<Control*>(QString::fromUtf8(name));
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // the test goes on with null.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  SwitchButton* toggle(const char* settingKey) const { return control<SwitchButton>(settingKey); }
  LabeledSlider* slider(const char* settingKey) const { return control<LabeledSlider>(settingKey); }
  SegmentedPicker* picker(const char* settingKey) const { return control<SegmentedPicker>(settingKey); }
  QLabel* launchAtLoginError() const { return control<QLabel>(key::lastLaunchAtLoginError); }

  // Searches within a given widget, so rows that hold buttons with the same title, such as the two
  // Open Settings buttons, can be told apart.
  QPushButton* button(const QString& title, const QWidget* within = nullptr) const {
    const QWidget* scope = within != nullptr ? within : &content();
    for (QPushButton* candidate : scope->findChildren<QPushButton*>()) {
      if (candidate->text() == title) return candidate;
    }
    ADD_FAILURE() << "no button " << title.toStdString();
    return nullptr;
  }

  // Types into a slider's field and presses Return.
  static void type(LabeledSlider* row, const QString& text) {
    row->field()->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key press at once, without the event loop; the row takes the typed
    // text on Return, as the cases below show.
    QCoreApplication::sendEvent(row->field(), &press);
  }

  // Whether the control would show with the window.
  bool shows(const QWidget* widget) const { return widget->isVisibleTo(&content()); }

  Symbol statusSymbol(const char* permission) const {
    return control<QWidget>(permission)->findChild<SymbolView*>()->symbol();
  }

  double frameHeight() const { return window().frame().size.height; }

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  sim::SimDesktop desktop{sim::withPermissions(false, true)};
  platform::ScopedPlatform platformScope{desktop};
  AppSettings settings{desktop.userDefaults(), desktop.loginItems()};
  std::shared_ptr<PermissionsManager> permissions = PermissionsManager::create();
  SimOwnWindowFactory windows{desktop};
  int accessibilityPagesOpened = 0;
  int updateChecks = 0;
  std::unique_ptr<SettingsWindowController> controller;
};

struct ToggleCase {
  const char* key;
  bool (AppSettings::*get)() const;
};
// Each toggle's key with the getter that reads its setting, shared by the writing and the reset
// tests.
const ToggleCase kToggles[] = {
    {key::animationEnabled, &AppSettings::animationEnabled},
    {key::showMinimizedWindows, &AppSettings::showMinimizedWindows},
    {key::showFullSizePreview, &AppSettings::showFullSizePreview},
    {key::showStageManagerPreviews, &AppSettings::showStageManagerPreviews},
    {key::filterDistortedPreviews, &AppSettings::filterDistortedPreviews},
    {key::clickToHideEnabled, &AppSettings::clickToHideEnabled},
    {key::optionClickHideOthers, &AppSettings::optionClickHideOthers},
    {key::launchAtLogin, &AppSettings::launchAtLogin},
};

TEST_F(SettingsWindowTest, EveryControlWritesItsSettingAtOnce) {
  for (const ToggleCase& c : kToggles) {
    SCOPED_TRACE(c.key);
    // Read first, so each toggle is checked against its own starting state instead of an assumed
    // default.
    const bool before = (settings.*c.get)();
    toggle(c.key)->click();
    EXPECT_EQ((settings.*c.get)(), !before);
    // The new value must reach the stored user defaults, not just the model.
    EXPECT_EQ(desktop.userDefaults().object(c.key).boolean(), !before);
    EXPECT_EQ(toggle(c.key)->isChecked(), !before);
  }

  picker(key::panelTheme)->segment("Dark")->click();
  EXPECT_EQ(settings.panelThemeRaw(), "dark");
  picker(key::controlButtonStyle)->segment("Traffic-light")->click();
  EXPECT_EQ(settings.controlButtonStyleRaw(), "trafficLight");

  LabeledSlider* width = slider(key::thumbnailWidth);
  // From the default width 200, three slider steps give 230, so each step of this slider is 10.
  width->slider()->setValue(width->slider()->value() + 3);
  EXPECT_EQ(settings.thumbnailWidth(), 230);
  EXPECT_EQ(width->field()->text(), "230");
  // Step 0 is the lowest delay, 0.1; with step 6 showing 0.40 in the reset test, each step is
  // 0.05.
  slider(key::hoverDelay)->slider()->setValue(0);
  EXPECT_EQ(settings.hoverDelay(), 0.1);
}

TEST_F(SettingsWindowTest, TypedValuesAreReadInTheLocaleSnappedClampedAndShownBack) {
  struct Case {
    QLocale::Language language;
    const char* setting;
    const char* text;
    double stored;
    const char* shown;
  };
  // The cases share one window and run in order, so each starts from what the one before stored:
  // "abc" and the empty text find the 1.0 that "5" left and keep it. "0.37" snaps to the nearest
  // step, 0.35; "5" clamps to 1.0; "144" snaps to 140 and "1e9" clamps to 300.
  const Case cases[] = {
      {QLocale::German, key::hoverDelay, "0,35", 0.35, "0,35"},
      {QLocale::German, key::hoverDelay, " 0,8 ", 0.8, "0,80"},
      {QLocale::English, key::hoverDelay, "0.37", 0.35, "0.35"},
      {QLocale::English, key::hoverDelay, "5", 1.0, "1.00"},
      {QLocale::English, key::hoverDelay, "abc", 1.0, "1.00"},  // unchanged, the text reverts
      {QLocale::English, key::hoverDelay, "", 1.0, "1.00"},
      {QLocale::English, key::thumbnailHeight, "144", 140, "140"},
      {QLocale::English, key::thumbnailHeight, "1e9", 300, "300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " \"" + c.text + "\"");
    // Made inside the loop, so each case is read in its own language and the previous default
    // returns after it.
    const ScopedLocale locale{QLocale(c.language)};
    LabeledSlider* row = slider(c.setting);
    type(row, QString::fromUtf8(c.text));
    EXPECT_EQ(desktop.userDefaults().object(c.setting).number()->toDouble(), c.stored);
    EXPECT_EQ(row->field()->text(), QString::fromUtf8(c.shown));
  }
}

TEST_F(SettingsWindowTest, ResetToDefaultsShowsEveryDefaultAtOnce) {
  for (const ToggleCase& c : kToggles) {
    // Launch at login is left alone; every other toggle leaves its default before the reset.
    if (c.key != std::string(key::launchAtLogin)) toggle(c.key)->click();
  }
  picker(key::panelTheme)->segment("Classic")->click();
  picker(key::controlButtonStyle)->segment("Traffic-light")->click();
  type(slider(key::hoverDelay), "0.9");
  type(slider(key::thumbnailWidth), "350");
  type(slider(key::thumbnailHeight), "250");
  // Set on the model directly, so the reset must also undo a change made without any control.
  settings.setFullSizeDelay(1.5);

  button("Reset to Defaults")->click();

  for (const ToggleCase& c : kToggles) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(toggle(c.key)->isChecked(), (settings.*c.get)());
  }
  // Besides matching the model, the defaults are: animation on, click-to-hide off, system theme,
  // classic buttons, delay 0.40 at slider step 6, thumbnails 200 by 130 and a full-size delay of
  // 0.50.
  EXPECT_TRUE(toggle(key::animationEnabled)->isChecked());
  EXPECT_FALSE(toggle(key::clickToHideEnabled)->isChecked());
  EXPECT_EQ(picker(key::panelTheme)->currentValue(), "system");
  EXPECT_EQ(picker(key::controlButtonStyle)->currentValue(), "classic");
  EXPECT_EQ(slider(key::hoverDelay)->field()->text(), "0.40");
  EXPECT_EQ(slider(key::hoverDelay)->slider()->value(), 6);
  EXPECT_EQ(slider(key::thumbnailWidth)->field()->text(), "200");
  EXPECT_EQ(slider(key::thumbnailHeight)->field()->text(), "130");
  EXPECT_EQ(slider(key::fullSizeDelay)->field()->text(), "0.50");
}

TEST_F(SettingsWindowTest, ControlsFollowChangesMadeElsewhereAndShowStoredOddValuesAsTheirMeaning) {
  // The picker does not know "sepia", so it shows system; 999 lies beyond the slider's range, so
  // the field shows it while the slider rests at its maximum.
  settings.setPanelThemeRaw("sepia");
  settings.setControlButtonStyleRaw("trafficLight");
  settings.setThumbnailWidth(999);
  settings.setShowMinimizedWindows(false);

  EXPECT_EQ(picker(key::panelTheme)->currentValue(), "system");
  EXPECT_EQ(picker(key::controlButtonStyle)->currentValue(), "trafficLight");
  EXPECT_EQ(slider(key::thumbnailWidth)->field()->text(), "999");
  EXPECT_EQ(slider(key::thumbnailWidth)->slider()->value(), slider(key::thumbnailWidth)->slider()->maximum());
  // A change made through a setter shows in the toggle without the test touching the control.
  EXPECT_FALSE(toggle(key::showMinimizedWindows)->isChecked());
}

TEST_F(SettingsWindowTest, TheFullSizeDelayShowsOnlyWhileTheLargePreviewIsOnAndKeepsItsValue) {
  content().selectPane("preview");
  controller->show();
  // Lets the resize that follows the pane switch finish before the first height is measured.
  runtime.advanceBy(SettingsWindowController::kResizeDuration);
  // Showing and hiding is checked on the slider's parent, the row that comes and goes as a whole.
  QWidget* delayRow = slider(key::fullSizeDelay)->parentWidget();
  EXPECT_FALSE(shows(delayRow));
  const double collapsed = frameHeight();

  toggle(key::showFullSizePreview)->click();
  runtime.advanceBy(SettingsWindowController::kResizeDuration);
  EXPECT_TRUE(shows(delayRow));
  EXPECT_GT(frameHeight(), collapsed) << "the window grows to show the row";
  type(slider(key::fullSizeDelay), "1.2");

  toggle(key::showFullSizePreview)->click();
  runtime.advanceBy(SettingsWindowController::kResizeDuration);
  EXPECT_FALSE(shows(delayRow));
  // Hiding the row again gives back exactly the earlier height, and the typed 1.2 stays both in
  // the model and in user defaults.
  EXPECT_EQ(frameHeight(), collapsed);
  EXPECT_EQ(settings.fullSizeDelay(), 1.2);
  EXPECT_EQ(desktop.userDefaults().object(key::fullSizeDelay).number()->toDouble(), 1.2);
}

TEST_F(SettingsWindowTest, AFailedLoginItemRegistrationTurnsTheToggleBackOffAndShowsWhyInRed) {
  content().selectPane("system");
  EXPECT_FALSE(shows(launchAtLoginError()));
  // From here on every registration attempt fails with this message until the failure is cleared.
  desktop.loginItemsSim().setRegisterFailure("Operation not permitted");

  toggle(key::launchAtLogin)->click();

  EXPECT_FALSE(toggle(key::launchAtLogin)->isChecked());
  EXPECT_FALSE(settings.launchAtLogin());
  QLabel* error = launchAtLoginError();
  EXPECT_TRUE(shows(error));
  EXPECT_EQ(error->text(), "Failed to change launch-at-login setting: Operation not permitted");
  // 11 pixels and this red are kErrorPixelSize and kError from the settings style.
  EXPECT_EQ(error->font().pixelSize(), 11);
  EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(0xff, 0x3b, 0x30));

  // Clearing the failure lets the next switch-on register and hides the error line.
  desktop.loginItemsSim().setRegisterFailure(std::nullopt);
  toggle(key::launchAtLogin)->click();
  EXPECT_TRUE(toggle(key::launchAtLogin)->isChecked());
  EXPECT_TRUE(settings.launchAtLogin());
  EXPECT_FALSE(shows(error));
  EXPECT_THAT(desktop.loginItemsSim().calls(), Contains(sim::SimLoginItems::Call::registerItem));
}

TEST_F(SettingsWindowTest, PermissionRowsFollowThePermissionsAndOpenTheirSettingsPages) {
  // Starts as the fixture's desktop: Accessibility missing and Screen Recording granted.
  EXPECT_EQ(statusSymbol("accessibility"), Symbol::exclamationmarkCircleFill);
  EXPECT_EQ(statusSymbol("screenRecording"), Symbol::checkmarkCircleFill);

  desktop.setAccessibilityTrusted(true);
  desktop.setScreenRecordingGranted(false);
  // Advances the virtual clock by just over a second, which is enough for the permissions monitor
  // to see both changes.
  runtime.advanceBy(1100ms);
  EXPECT_EQ(statusSymbol("accessibility"), Symbol::checkmarkCircleFill);
  EXPECT_EQ(statusSymbol("screenRecording"), Symbol::exclamationmarkCircleFill);

  button("Open Settings", control<QWidget>("accessibility"))->click();
  EXPECT_EQ(accessibilityPagesOpened, 1);
  button("Open Settings", control<QWidget>("screenRecording"))->click();
  // The Screen Recording button goes through the permissions manager, which records the request
  // and opens the system settings page.
  EXPECT_TRUE(permissions->didRequestScreenRecording());
  EXPECT_THAT(desktop.openedURLs(), Contains(vitrail::SystemPermissions::settingsPageURL(
                                        vitrail::SystemPermissions::PermissionType::screenRecording)));
}

TEST_F(SettingsWindowTest, ShowOnboardingAgainPostsTheRequestAndCheckForUpdatesAsksTheUpdater) {
  int requests = 0;
  // Watches for the request on the desktop's default notification center; the observer is removed
  // at the end.
  auto token = desktop.defaultCenter().addObserver("LumoraRequestShowOnboarding", nullptr,
                                                   [&requests](const platform::Notification&) { ++requests; });

  button("Show Onboarding Again")->click();
  button("Check for Updates")->click();

  EXPECT_EQ(requests, 1);
  EXPECT_EQ(updateChecks, 1);
  desktop.defaultCenter().removeObserver(token);
}

TEST_F(SettingsWindowTest, ToolbarItemsSwitchPanesAndTheWindowFollowsKeepingItsTopEdge) {
  controller->show();
  EXPECT_EQ(window().level(), WindowLevel::floating);
  // show makes the window key; its floating level is set when the controller is built.
  EXPECT_TRUE(window().isKey());
  EXPECT_EQ(content().currentPane().identifier, "general");
  EXPECT_EQ(windows.windowTitled("General"), &window());

  struct Case {
    const char* identifier;
    const char* title;
  };
  // Ends on general again, so the last switch resizes back to the starting pane.
  const Case panes[] = {{"preview", "Preview"},
                        {"dock", "Dock"},
                        {"permissions", "Permissions"},
                        {"system", "System"},
                        {"general", "General"}};
  for (const Case& pane : panes) {
    SCOPED_TRACE(pane.identifier);
    const platform::Rect before = window().frame();
    content().paneAction(pane.identifier)->trigger();

    EXPECT_EQ(content().currentPane().identifier, pane.identifier);
    EXPECT_TRUE(content().paneAction(pane.identifier)->isChecked());
    EXPECT_EQ(windows.windowTitled(pane.title), &window());
    const QSize wanted = content().preferredSize();
    const double wantedHeight = wanted.height() + kTitleBarHeight;
    // Half the animation, so the frame must lie strictly between the starting and the target
    // heights.
    runtime.advanceBy(SettingsWindowController::kResizeDuration / 2);
    // Checked only when the heights differ by more than 2 points, since rounding could put a
    // midway frame on an end height.
    if (std::abs(before.size.height - wantedHeight) > 2) {
      EXPECT_GT(frameHeight(), std::min(before.size.height, wantedHeight)) << "midway";
      EXPECT_LT(frameHeight(), std::max(before.size.height, wantedHeight)) << "midway";
    }
    runtime.advanceBy(SettingsWindowController::kResizeDuration / 2);

    // The origin's y stays where it was, while width and height end exactly at the preferred size
    // plus the title bar.
    EXPECT_EQ(window().frame().origin.y, before.origin.y);
    EXPECT_EQ(window().frame().size.width, wanted.width());
    EXPECT_EQ(frameHeight(), wantedHeight);
  }
}

TEST_F(SettingsWindowTest, TheFirstShowCentresTheWindowLaterShowsLeaveItWhereItWas) {
  EXPECT_FALSE(window().isVisible());
  controller->show();
  const platform::Rect centred = window().frame();
  const auto screens = platform::current().screens().screens();
  // The main screen's visible frame is flipped by the first screen's height into the coordinates
  // window frames use, and then both centres are compared within 1 point.
  const platform::Rect visible =
      platform::flipped(platform::current().screens().mainScreen()->visibleFrame, screens.front().frame.size.height);
  EXPECT_NEAR(centred.midX(), visible.midX(), 1);
  EXPECT_NEAR(centred.midY(), visible.midY(), 1);

  // Moved and closed; the next show must keep this spot, as only the first show centres the
  // window.
  window().setFrame({{40, 60}, centred.size});
  window().close();
  EXPECT_FALSE(window().isVisible());
  controller->show();
  EXPECT_TRUE(window().isVisible());
  EXPECT_TRUE(window().isKey());
  EXPECT_EQ(window().frame().origin, (platform::Point{40, 60}));
}

TEST_F(SettingsWindowTest, ControlsCarryTheirAccessibilityLabelsAndHints) {
  struct Case {
    const char* key;
    const char* label;
    const char* hint;
  };
  const Case cases[] = {
      {key::panelTheme, "Theme", "System follows macOS appearance; Classic is dark with a bright white outline."},
      {key::animationEnabled, "Panel animation", "When enabled, the preview panel fades in and out smoothly"},
      {key::showMinimizedWindows, "Include minimized windows",
       "When enabled, minimized Dock windows are shown in the preview list"},
      {key::showFullSizePreview, "Show large preview on prolonged hover",
       "When enabled, hovering on a card for the configured delay shows a large centered preview of the window"},
      {key::clickToHideEnabled, "Click Dock icon to hide",
       "When enabled, clicking the Dock icon of the currently active app hides it (like Cmd+H). Inactive apps follow "
       "macOS default behavior."},
      {key::optionClickHideOthers, "Option-click to hide others",
       "When enabled, ⌥-clicking a Dock icon hides all other apps (Hide Others). Requires Click Dock icon to hide "
       "active app."},
      {key::controlButtonStyle, "Style", ""},
      {key::launchAtLogin, "Launch at login", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const QWidget* widget = control<QWidget>(c.key);
    EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(c.label));
    EXPECT_EQ(widget->accessibleDescription(), QString::fromUtf8(c.hint));
  }
  // The delay slider carries its accessible name on the inner slider rather than on the row.
  EXPECT_EQ(slider(key::hoverDelay)->slider()->accessibleName(), "Delay");
}

TEST(SettingsWindowToolbarTest, ASinglePaneShowsNoToolbar) {
  auto* pane = new FormPane;
  pane->addSection("Only");
  // The window takes ownership of the pane, so the test never deletes it.
  SettingsWindow single({{"only", "Only", QIcon(), pane}});
  EXPECT_TRUE(single.toolbar()->isHidden());
  // With a single pane the toolbar is hidden and adds nothing, so the window's preferred height is
  // just the pane's.
  EXPECT_EQ(single.preferredSize(), QSize(FormPane::kWidth, pane->preferredHeight()));
}

}  // namespace
}  // namespace lumora::app
