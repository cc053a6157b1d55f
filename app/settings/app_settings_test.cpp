/*
 * Tests AppSettings over user defaults and login items that record every write, removal and
 * login-item call in one shared journal, so the order across both can be checked. The setting
 * helper wraps each typed getter and setter as a read and a write of Value, and allSettings lists
 * every setting with its default and another value, in declaration order. Harness wires the model
 * to these recorders, collects diagnostic lines and subscribes to the announced keys; each fixture
 * test and each table case gets its own. The shared instance is tested separately against
 * simulated desktops made current in turn.
 */
#include "app/settings/app_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "app/settings/settings_keys.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/peripherals/sim_user_defaults.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace lumora::platform {

// Settings hold only Booleans, numbers and strings.
void PrintTo(const Value& value, std::ostream* out) {
  // Found by GoogleTest through the Value's namespace, so failure messages show the content; the
  // integral tag tells a stored 250 apart from 250.0.
  if (const auto flag = value.boolean()) {
    *out << (*flag ? "true" : "false");
  } else if (const auto number = value.number()) {
    *out << number->toDouble() << (number->isIntegral() ? " (integral)" : " (floating)");
  } else if (const std::string* text = value.string()) {
    *out << '"' << *text << '"';
  } else {
    *out << "value of kind " << static_cast<int>(value.kind());
  }
}

}  // namespace lumora::platform

namespace lumora::app {
namespace {

using platform::LoginItemStatus;
using platform::Value;
using platform::sim::SimLoginItems;
using platform::sim::SimUserDefaults;
using Call = SimLoginItems::Call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One stored setting, read and written through the model as a Value.
struct Setting {
  std::string key;
  Value defaultValue;
  Value otherValue;
  // Values go in and out in the setting's own kind, so one loop can check every setting.
  std::function<Value(const AppSettings&)> read;
  std::function<void(AppSettings&, const Value&)> write;
};

// Arg is separate from T because text setters take const std::string& while the getter returns
// std::string.
template <class T, class Arg>
Setting setting(std::string key, T defaultValue, T otherValue, T (AppSettings::*getter)() const,
                void (AppSettings::*setter)(Arg)) {
  return Setting{
      std::move(key),
      Value(defaultValue),
      Value(otherValue),
      [getter](const AppSettings& settings) { return Value((settings.*getter)()); },
      [setter](AppSettings& settings, const Value& value) {
        // Unwraps the Value without a check; callers pass only values of the setting's kind.
        if constexpr (std::is_same_v<T, bool>) {
          (settings.*setter)(*value.boolean());
        } else if constexpr (std::is_same_v<T, double>) {
          (settings.*setter)(value.number()->toDouble());
        } else {
          (settings.*setter)(*value.string());
        }
      },
  };
}

// Every stored setting in declaration order, with its key and default.
const std::vector<Setting>& allSettings() {
  using S = AppSettings;
  // Defaults here must agree with settings_default, and the order with resetToDefaults, since the
  // tests compare against both.
  static const std::vector<Setting> settings{
      setting("hoverDelay", 0.4, 0.75, &S::hoverDelay, &S::setHoverDelay),
      setting("thumbnailWidth", 200.0, 320.0, &S::thumbnailWidth, &S::setThumbnailWidth),
      setting("thumbnailHeight", 130.0, 90.0, &S::thumbnailHeight, &S::setThumbnailHeight),
      setting("launchAtLogin", false, true, &S::launchAtLogin, &S::setLaunchAtLogin),
      setting("animationEnabled", true, false, &S::animationEnabled, &S::setAnimationEnabled),
      setting("showMinimizedWindows", true, false, &S::showMinimizedWindows, &S::setShowMinimizedWindows),
      setting("panelToggleKey", std::string(), std::string("F5"), &S::panelToggleKey, &S::setPanelToggleKey),
      setting("controlButtonStyle", std::string("classic"), std::string("trafficLight"), &S::controlButtonStyleRaw,
              &S::setControlButtonStyleRaw),
      setting("showFullSizePreview", false, true, &S::showFullSizePreview, &S::setShowFullSizePreview),
      setting("fullSizeDelay", 0.5, 1.25, &S::fullSizeDelay, &S::setFullSizeDelay),
      setting("clickToHideEnabled", false, true, &S::clickToHideEnabled, &S::setClickToHideEnabled),
      setting("optionClickHideOthers", false, true, &S::optionClickHideOthers, &S::setOptionClickHideOthers),
      setting("panelTheme", std::string("system"), std::string("dark"), &S::panelThemeRaw, &S::setPanelThemeRaw),
      setting("showStageManagerPreviews", false, true, &S::showStageManagerPreviews,
              &S::setShowStageManagerPreviews),
      setting("filterDistortedPreviews", false, true, &S::filterDistortedPreviews, &S::setFilterDistortedPreviews),
  };
  return settings;
}

const Setting& settingFor(const std::string& key) {
  for (const Setting& s : allSettings()) {
    if (s.key == key) return s;
  }
  // An unknown key in a test table throws instead of silently checking nothing.
  throw std::invalid_argument("no setting " + key);
}

// The platform side of the settings, recording every write and login-item call in one journal.
class RecordingUserDefaults final : public platform::UserDefaults {
 public:
  explicit RecordingUserDefaults(std::vector<std::string>& journal) : journal_(journal) {}
  Value object(const std::string& key) override { return store.object(key); }
  // Only writes and removals are journalled, not reads, so a test can prove that reading stores
  // nothing.
  void set(const std::string& key, const Value& value) override {
    journal_.push_back(key);
    store.set(key, value);
  }
  void remove(const std::string& key) override {
    journal_.push_back("remove " + key);
    store.remove(key);
  }
  std::vector<std::string> keys() override { return store.keys(); }

  // Public so a test can change a value as someone else would, without a journal entry or an
  // announcement.
  SimUserDefaults store;

 private:
  std::vector<std::string>& journal_;
};

// Journals registerItem and unregisterItem by name alongside the defaults' keys; status queries
// are not recorded.
class RecordingLoginItems final : public platform::LoginItems {
 public:
  explicit RecordingLoginItems(std::vector<std::string>& journal) : journal_(journal) {}
  LoginItemStatus status() override { return sim.status(); }
  std::optional<std::string> registerItem() override {
    journal_.emplace_back("registerItem");
    return sim.registerItem();
  }
  std::optional<std::string> unregisterItem() override {
    journal_.emplace_back("unregisterItem");
    return sim.unregisterItem();
  }

  SimLoginItems sim;

 private:
  std::vector<std::string>& journal_;
};

// Must match the text that AppSettings writes on a failed change.
std::string failureLine(const std::string& error) { return "[AppSettings] launchAtLogin change failed: " + error; }

// A settings model over recording user defaults and login items, with its lines and announcements.
struct Harness {
  // Members are built in declaration order: the journal before the recorders that hold references
  // to it, the recorders before the model, and each vector before the lambda that fills it.
  // Copying is deleted because the lambdas capture this.
  Harness() = default;
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  std::vector<std::string> journal;
  RecordingUserDefaults defaults{journal};
  RecordingLoginItems loginItems{journal};
  AppSettings settings{defaults, loginItems};
  std::vector<std::string> lines;
  ScopedDiagnosticSink sink{[this](const std::string& line) { lines.push_back(line); }};
  std::vector<std::string> announced;
  runtime::Subscription subscription =
      settings.changes().subscribe([this](const std::string& key) { announced.push_back(key); });
};

// Inheriting Harness gives every test a fresh model, store and journal.
class AppSettingsTest : public ::testing::Test, protected Harness {};

// An empty store and journal show that reading a default never writes it.
TEST_F(AppSettingsTest, AFreshInstallationReadsEveryDefaultAndStoresNothing) {
  for (const Setting& s : allSettings()) EXPECT_EQ(s.read(settings), s.defaultValue) << s.key;
  EXPECT_EQ(settings.lastLaunchAtLoginError(), std::nullopt);
  EXPECT_THAT(defaults.store.keys(), IsEmpty());
  EXPECT_THAT(journal, IsEmpty());
  EXPECT_THAT(announced, IsEmpty());
}

TEST_F(AppSettingsTest, EachSettingIsStoredUnderItsKeyAndReadBackOnEveryAccess) {
  for (const Setting& s : allSettings()) {
    s.write(settings, s.otherValue);
    EXPECT_EQ(defaults.store.object(s.key), s.otherValue) << s.key;
    EXPECT_EQ(s.read(settings), s.otherValue) << s.key;
    EXPECT_EQ(announced.back(), s.key);

    // A change made by someone else is seen on the next read.
    defaults.store.set(s.key, s.defaultValue);
    EXPECT_EQ(s.read(settings), s.defaultValue) << s.key;
  }
  // Only setValue and switchLaunchAtLogin reach the login item; plain setters do not.
  EXPECT_THAT(loginItems.sim.calls(), IsEmpty()) << "storing the switch does not touch the login item";
}

// Setting by key, as a scenario does: each setting takes its own kind; anything else is refused
// and nothing is stored.
TEST_F(AppSettingsTest, SettingByKeyTakesEachSettingsOwnKind) {
  for (const Setting& s : allSettings()) {
    // Skipped here because setting it by key also registers the item; the next test covers that.
    if (s.key == std::string(settings_key::launchAtLogin)) continue;
    EXPECT_EQ(settings.setValue(s.key, s.otherValue), std::nullopt) << s.key;
    EXPECT_EQ(s.read(settings), s.otherValue) << s.key;
  }
  // A whole number is a number of seconds too.
  EXPECT_EQ(settings.setValue("hoverDelay", 1), std::nullopt);
  EXPECT_EQ(settings.hoverDelay(), 1.0);

  // Counting the stored keys before the refusals proves that none of them stores anything.
  const std::size_t stored = defaults.store.keys().size();
  EXPECT_EQ(settings.setValue("hoverdelay", 0.2), "no setting is stored under \"hoverdelay\"");
  EXPECT_EQ(settings.setValue("hoverDelay", "fast"), "\"hoverDelay\" takes a number");
  // By key, 1 is refused as a flag, though a stored 1 reads as true.
  EXPECT_EQ(settings.setValue("animationEnabled", 1), "\"animationEnabled\" takes true or false");
  EXPECT_EQ(settings.setValue("panelTheme", true), "\"panelTheme\" takes a text");
  EXPECT_EQ(defaults.store.keys().size(), stored);
  EXPECT_EQ(settings.hoverDelay(), 1.0);
}

// The launch-at-login switch set by key is applied, as its control does.
TEST_F(AppSettingsTest, SettingLaunchAtLoginByKeyAppliesIt) {
  EXPECT_EQ(settings.setValue("launchAtLogin", true), std::nullopt);
  EXPECT_TRUE(settings.launchAtLogin());
  EXPECT_EQ(loginItems.sim.calls(), std::vector<Call>{Call::registerItem});
}

// Expected journal: each key in order, with "unregisterItem" right after "launchAtLogin". No lines
// are expected because unregistration succeeds.
TEST_F(AppSettingsTest, ResetWritesEveryDefaultInDeclarationOrderAndUnregistersAfterTheSwitch) {
  for (const Setting& s : allSettings()) defaults.store.set(s.key, s.otherValue);
  loginItems.sim.setStatus(LoginItemStatus::enabled);

  settings.resetToDefaults();

  std::vector<std::string> keys;
  std::vector<std::string> expectedJournal;
  for (const Setting& s : allSettings()) {
    EXPECT_EQ(defaults.store.object(s.key), s.defaultValue) << s.key;
    keys.push_back(s.key);
    expectedJournal.push_back(s.key);
    if (s.key == "launchAtLogin") expectedJournal.emplace_back("unregisterItem");
  }
  EXPECT_EQ(journal, expectedJournal);
  EXPECT_EQ(announced, keys) << "a settings window refreshes every control";
  EXPECT_EQ(loginItems.sim.status(), LoginItemStatus::notRegistered);
  EXPECT_THAT(lines, IsEmpty());
}

// What each run of switchLaunchAtLogin should leave: the stored switch, the published error, the
// logged lines and the login-item calls in order.
struct LaunchAtLoginCase {
  std::string name;
  bool enabled;
  std::optional<std::string> registerFailure;
  std::optional<std::string> unregisterFailure;
  bool storedAfterwards;
  std::optional<std::string> publishedError;
  std::vector<std::string> lines;
  std::vector<Call> calls;
};

// Case four traces the rollback: registration fails with the first error, the switch is stored
// false, unregistration fails and logs a second line, and the registration's error is still the
// one published.
TEST_F(AppSettingsTest, ApplyingLaunchAtLogin) {
  const std::vector<LaunchAtLoginCase> cases{
      {"registration succeeds", true, {}, {}, true, {}, {}, {Call::registerItem}},
      {"unregistration succeeds", false, {}, {}, false, {}, {}, {Call::unregisterItem}},
      {"registration fails: the switch snaps back off and the item is unregistered",
       true,
       "Operation not permitted",
       {},
       false,
       "Operation not permitted",
       {failureLine("Operation not permitted")},
       {Call::registerItem, Call::unregisterItem}},
      {"registration and its undo fail: the registration's error is published",
       true,
       "Operation not permitted",
       "Invalid argument",
       false,
       "Operation not permitted",
       {failureLine("Operation not permitted"), failureLine("Invalid argument")},
       {Call::registerItem, Call::unregisterItem}},
      {"unregistration fails: only the line",
       false,
       {},
       "Invalid argument",
       false,
       {},
       {failureLine("Invalid argument")},
       {Call::unregisterItem}},
  };
  for (const LaunchAtLoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A harness per case, so the calls and lines of one case do not carry into the next.
    Harness h;
    h.loginItems.sim.setRegisterFailure(c.registerFailure);
    h.loginItems.sim.setUnregisterFailure(c.unregisterFailure);

    // What the settings window does when its toggle changes.
    h.settings.switchLaunchAtLogin(c.enabled);

    EXPECT_EQ(h.settings.launchAtLogin(), c.storedAfterwards);
    EXPECT_EQ(h.settings.lastLaunchAtLoginError(), c.publishedError);
    EXPECT_EQ(h.lines, c.lines);
    EXPECT_EQ(h.loginItems.sim.calls(), c.calls);
  }
}

// First attempt: clearing an absent error is silent, the rollback announces launchAtLogin, and the
// failure announces the error. Second attempt: only the clearing announces.
TEST_F(AppSettingsTest, TheNextAttemptClearsThePublishedError) {
  loginItems.sim.setRegisterFailure("Operation not permitted");
  settings.applyLaunchAtLogin(true);
  ASSERT_EQ(settings.lastLaunchAtLoginError(), "Operation not permitted");
  EXPECT_THAT(announced, ElementsAre("launchAtLogin", "lastLaunchAtLoginError"));

  loginItems.sim.setRegisterFailure(std::nullopt);
  settings.applyLaunchAtLogin(true);
  EXPECT_EQ(settings.lastLaunchAtLoginError(), std::nullopt);
  EXPECT_THAT(announced, ElementsAre("launchAtLogin", "lastLaunchAtLoginError", "lastLaunchAtLoginError"));
}

// Missing, differently cased or non-text values read as the first style and as the system theme.
TEST_F(AppSettingsTest, StoredStylesAndThemesReadByTheirRules) {
  using Style = AppSettings::WindowControlButtonStyle;
  using Theme = AppSettings::PanelTheme;
  const std::vector<std::pair<Value, Style>> styles{
      {Value(), Style::classic},          {"classic", Style::classic}, {"trafficLight", Style::trafficLight},
      {"TrafficLight", Style::classic},   {"", Style::classic},        {"dark", Style::classic},
      {Value(1), Style::classic},
  };
  for (const auto& [stored, style] : styles) {
    defaults.store.set("controlButtonStyle", stored);
    EXPECT_EQ(settings.controlButtonStyle(), style) << ::testing::PrintToString(stored);
  }
  const std::vector<std::pair<Value, Theme>> themes{
      {Value(), Theme::system}, {"system", Theme::system},   {"light", Theme::light}, {"dark", Theme::dark},
      {"classic", Theme::classic}, {"Dark", Theme::system}, {"", Theme::system},     {"trafficLight", Theme::system},
      {Value(true), Theme::system},
  };
  for (const auto& [stored, theme] : themes) {
    defaults.store.set("panelTheme", stored);
    EXPECT_EQ(settings.panelTheme(), theme) << ::testing::PrintToString(stored);
  }
}

// Every picker entry survives a trip through its raw text.
TEST_F(AppSettingsTest, RawValuesOfStylesAndThemesReadBackAsThemselves) {
  for (const auto style : AppSettings::allControlButtonStyles) {
    EXPECT_EQ(AppSettings::controlButtonStyleFromRaw(AppSettings::rawValue(style)), style);
  }
  for (const auto theme : AppSettings::allPanelThemes) {
    EXPECT_EQ(AppSettings::panelThemeFromRaw(AppSettings::rawValue(theme)), theme);
  }
  EXPECT_EQ(AppSettings::rawValue(AppSettings::WindowControlButtonStyle::trafficLight), "trafficLight");
  EXPECT_EQ(AppSettings::rawValue(AppSettings::PanelTheme::classic), "classic");
}

// Integral numbers read as doubles; text is never parsed ("0.3" gives the default 0.4); for flags
// only 0 and 1 convert, while 2, -1, 0.5 and the text "false" give the default; a URL is not text.
TEST_F(AppSettingsTest, StoredValuesOfEachKindRead) {
  struct Case {
    std::string key;
    Value stored;
    Value read;
  };
  const std::vector<Case> cases{
      {"hoverDelay", Value(0), Value(0.0)},
      {"thumbnailWidth", Value(250), Value(250.0)},
      {"fullSizeDelay", Value(1.25), Value(1.25)},
      {"hoverDelay", Value("0.3"), Value(0.4)},
      {"hoverDelay", Value(true), Value(0.4)},
      {"launchAtLogin", Value(1), Value(true)},
      {"animationEnabled", Value(0), Value(false)},
      {"clickToHideEnabled", Value(1.0), Value(true)},
      {"showMinimizedWindows", Value(0.0), Value(false)},
      {"optionClickHideOthers", Value(2), Value(false)},
      {"animationEnabled", Value(-1), Value(true)},
      {"animationEnabled", Value(0.5), Value(true)},
      {"showMinimizedWindows", Value("false"), Value(true)},
      {"panelToggleKey", Value(5), Value("")},
      {"controlButtonStyle", Value(false), Value("classic")},
      {"panelTheme", Value(platform::Url{"dark"}), Value("system")},
  };
  for (const Case& c : cases) {
    defaults.store.set(c.key, c.stored);
    EXPECT_EQ(settingFor(c.key).read(settings), c.read) << c.key << " holding " << ::testing::PrintToString(c.stored);
  }
  // Reading a value of the wrong kind does not replace it with the default.
  EXPECT_THAT(journal, IsEmpty()) << "a value of the wrong kind is left as it is";
}

// The shared instance keeps no platform of its own: with a new current platform it reads that
// platform's empty store, so hoverDelay is back at 0.4.
TEST(AppSettingsShared, WorksOnTheCurrentPlatform) {
  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime scopedRuntime(runtime);
  {
    platform::sim::SimDesktop desktop;
    platform::ScopedPlatform scopedPlatform(desktop);
    AppSettings::shared().setHoverDelay(0.7);
    AppSettings::shared().applyLaunchAtLogin(true);
    EXPECT_EQ(desktop.userDefaultsSim().object("hoverDelay"), Value(0.7));
    EXPECT_EQ(desktop.loginItemsSim().status(), LoginItemStatus::enabled);
  }
  platform::sim::SimDesktop next;
  platform::ScopedPlatform scopedPlatform(next);
  EXPECT_EQ(AppSettings::shared().hoverDelay(), 0.4) << "a later platform's defaults, not the first one's";
}

}  // namespace
}  // namespace lumora::app
