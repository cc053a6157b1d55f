// Clicks on Dock icons played through the whole application: the Dock monitor reports the press,
// the Dock acts on it, the workspace reports activations, and the delegate dismisses the panel
// and decides whether to hide the clicked application or every other one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "app/lumora/testing/played_scenario.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::play;
using testing::Played;

const std::string kClickToHide = R"({"clickToHideEnabled": true, "optionClickHideOthers": true})";

// Notes in front, Mail behind it, Calendar hidden and an accessory Helper. Notes and Mail are kept
// in the Dock; Finder and Calendar show there as running applications.
std::string scenario(const std::string& defaults, const std::string& timeline) {
  return R"({"desktop": {"userDefaults": )" + defaults + R"(,
    "dock": {"items": [{"app": "com.example.notes"}, {"app": "com.example.mail"}]},
    "applications": [
      {"bundleId": "com.example.notes", "name": "Notes", "pid": 501, "active": true,
       "windows": [{"number": 101, "title": "Groceries", "frame": [100, 100, 600, 400]}]},
      {"bundleId": "com.example.mail", "name": "Mail", "pid": 502,
       "windows": [{"number": 201, "title": "Inbox", "frame": [200, 150, 600, 400]}]},
      {"bundleId": "com.example.calendar", "name": "Calendar", "pid": 503, "hidden": true,
       "windows": [{"number": 301, "title": "March", "frame": [300, 150, 600, 400]}]},
      {"bundleId": "com.example.helper", "name": "Helper", "pid": 504, "policy": "accessory"}]},
    "timeline": )" + timeline + "}";
}

// The `applications` snapshot printed after `heading` (its stamped line).
std::vector<std::string> applicationsAfter(const Played& played, const std::string& heading) {
  const std::vector<std::string> block = played.block(heading, 6);
  if (block.empty()) return {};
  return {block.begin() + 1, block.end()};
}

// The `applications` lines, each application's marks (" active", " hidden") as given.
std::vector<std::string> applications(const std::string& finder, const std::string& notes, const std::string& mail,
                                      const std::string& calendar) {
  return {"  app 302 Finder (com.apple.finder) regular" + finder, "  app 501 Notes (com.example.notes) regular" + notes,
          "  app 502 Mail (com.example.mail) regular" + mail,
          "  app 503 Calendar (com.example.calendar) regular" + calendar,
          "  app 504 Helper (com.example.helper) accessory"};
}

const std::vector<std::string> kUnchanged = applications("", " active", "", " hidden");

// One click on a Dock icon while the pointer's hover shows its panel: what the delegate writes,
// that the panel goes, and the applications' states a moment later.
struct ClickCase {
  std::string name;
  std::string defaults;
  std::string item;
  // From t=1.5 s, the panel showing since 1.4 s: the click and whatever happens around it.
  std::string steps;
  std::vector<std::string> dockClickLines;
  // The `applications` snapshot afterwards.
  std::vector<std::string> states;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class DockClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(DockClick, DecidesFromTheSettingsAndTheReportedActivations) {
  const ClickCase& c = GetParam();
  const auto played =
      play(scenario(c.defaults, R"([{"advance": 1}, {"pointer": {"dockItem": ")" + c.item +
                                    R"("}}, {"advance": 0.5}, {"print": "app"}, )" + c.steps +
                                    R"(, {"advance": 0.3}, {"print": "app"}, {"print": "applications"}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("[DockClick]"), ElementsAreArray(c.dockClickLines));
  const auto shown = played.find("  panel: shown for");
  const auto click = played.find("[DockClick] mouseDown");
  ASSERT_LT(shown, click);
  EXPECT_LT(played.find("  panel: hidden", click), played.lines.size());
  EXPECT_THAT(applicationsAfter(played, " applications"), ElementsAreArray(c.states));
}

const std::string kOff = R"({"clickToHideEnabled": false, "optionClickHideOthers": true})";
// Notes is activated again just before the click: the last report is 280 ms old at the decision.
const std::string kReactivateNotesThen = R"({"activate": 502}, {"activate": 501}, {"advance": 0.2}, )";
const std::string kNotesReactivated[] = {"t=1.500s [DockClick] workspace activated Mail pid=502",
                                         "t=1.500s [DockClick] workspace activated Notes pid=501"};

INSTANTIATE_TEST_SUITE_P(
    ScenarioPlayer, DockClick,
    ::testing::Values(
        ClickCase{
            "OffPlainClick",
            kOff,
            "com.example.notes",
            R"("click")",
            {"t=1.500s [DockClick] mouseDown app=Notes bundleID=com.example.notes wasActive=true wasHidden=false mods=[]",
             "t=1.500s [DockClick] handler: clickToHide OFF, no action. app=Notes"},
            kUnchanged},
        ClickCase{
            "OffOptionClickWithHideOthersOn",
            kOff,
            "com.example.notes",
            R"({"click": {"modifiers": ["option"]}})",
            {"t=1.500s [DockClick] mouseDown app=Notes bundleID=com.example.notes wasActive=true wasHidden=false mods=[⌥]",
             "t=1.500s [DockClick] handler: clickToHide OFF, no action. app=Notes"},
            kUnchanged},
        ClickCase{
            "OffRightClick",
            kOff,
            "com.example.mail",
            R"({"click": {"button": "right"}})",
            {"t=1.500s [DockClick] mouseDown app=Mail bundleID=com.example.mail wasActive=false wasHidden=false mods=[]",
             "t=1.500s [DockClick] handler: clickToHide OFF, no action. app=Mail"},
            kUnchanged},
        ClickCase{
            "FrontmostWithoutRecentActivationIsHidden",
            kClickToHide,
            "com.example.notes",
            kReactivateNotesThen + R"("click")",
            {kNotesReactivated[0], kNotesReactivated[1],
             "t=1.700s [DockClick] mouseDown app=Notes bundleID=com.example.notes wasActive=true wasHidden=false mods=[]",
             "t=1.780s [DockClick] handler: app=Notes pid=501 ctx.wasActive=true ctx.wasHidden=false "
             "recentlyActivated=false sinceActivation=280ms lastActivatedPID=501",
             "t=1.780s [DockClick] handler: HIDE Notes — was already active",
             "t=1.780s [DockClick] workspace activated Mail pid=502"},
            applications("", " hidden", " active", " hidden")},
        ClickCase{
            "OptionClickWithHideOthersOffIsAPlainClick",
            R"({"clickToHideEnabled": true})",
            "com.example.notes",
            kReactivateNotesThen + R"({"click": {"modifiers": ["option"]}})",
            {kNotesReactivated[0], kNotesReactivated[1],
             "t=1.700s [DockClick] mouseDown app=Notes bundleID=com.example.notes wasActive=true wasHidden=false mods=[⌥]",
             "t=1.780s [DockClick] handler: app=Notes pid=501 ctx.wasActive=true ctx.wasHidden=false "
             "recentlyActivated=false sinceActivation=280ms lastActivatedPID=501",
             "t=1.780s [DockClick] handler: HIDE Notes — was already active",
             "t=1.780s [DockClick] workspace activated Mail pid=502"},
            applications("", " hidden", " active", " hidden")},
        // The Dock activates the application; the report arrives during the wait.
        ClickCase{
            "InactiveIsLeftToTheDock",
            kClickToHide,
            "com.example.mail",
            R"("click")",
            {"t=1.500s [DockClick] mouseDown app=Mail bundleID=com.example.mail wasActive=false wasHidden=false mods=[]",
             "t=1.500s [DockClick] workspace activated Mail pid=502",
             "t=1.580s [DockClick] handler: app=Mail pid=502 ctx.wasActive=false ctx.wasHidden=false "
             "recentlyActivated=true sinceActivation=80ms lastActivatedPID=502",
             "t=1.580s [DockClick] handler: SKIP Mail — macOS just activated it"},
            applications("", "", " active", " hidden")},
        // The Dock shows and activates a hidden application like an inactive one.
        ClickCase{
            "HiddenIsShownByTheDock",
            kClickToHide,
            "com.example.calendar",
            R"("click")",
            {"t=1.500s [DockClick] mouseDown app=Calendar bundleID=com.example.calendar wasActive=false wasHidden=true mods=[]",
             "t=1.500s [DockClick] workspace activated Calendar pid=503",
             "t=1.580s [DockClick] handler: app=Calendar pid=503 ctx.wasActive=false ctx.wasHidden=true "
             "recentlyActivated=true sinceActivation=80ms lastActivatedPID=503",
             "t=1.580s [DockClick] handler: SKIP Calendar — macOS just activated it"},
            applications("", "", "", " active")},
        // Hidden again (⌘H) before the decision: the workspace activated Notes in its place, so
        // the last report is not Calendar's.
        ClickCase{
            "HiddenAgainBeforeTheDecisionStaysHidden",
            kClickToHide,
            "com.example.calendar",
            R"("click", {"hide": 503})",
            {"t=1.500s [DockClick] mouseDown app=Calendar bundleID=com.example.calendar wasActive=false wasHidden=true mods=[]",
             "t=1.500s [DockClick] workspace activated Calendar pid=503",
             "t=1.500s [DockClick] workspace activated Notes pid=501",
             "t=1.580s [DockClick] handler: app=Calendar pid=503 ctx.wasActive=false ctx.wasHidden=true "
             "recentlyActivated=false sinceActivation=80ms lastActivatedPID=501",
             "t=1.580s [DockClick] handler: SKIP Calendar — currently hidden"},
            kUnchanged},
        // The Dock opens the icon's menu: the application under it stays.
        ClickCase{
            "RightClickHidesNothing",
            kClickToHide,
            "com.example.notes",
            R"({"click": {"button": "right"}})",
            {"t=1.500s [DockClick] mouseDown app=Notes bundleID=com.example.notes wasActive=true wasHidden=false mods=[]",
             "t=1.500s [DockClick] handler: secondary click, no action. app=Notes"},
            kUnchanged}),
    [](const ::testing::TestParamInfo<ClickCase>& tested) { return tested.param.name; });

// Before any activation was reported the last one lies in the platform's distant past: the first
// instant of year 1 in the Julian calendar the platform uses before 1582, 63,114,076,800 s before
// its reference date (2001-01-01). The distance is counted from the virtual clock's wall time.
TEST(ScenarioPlayer, BeforeAnyActivationTheLastOneLiesInTheDistantPast) {
  using namespace std::chrono;
  const sys_time<milliseconds> referenceDate = sys_days{year{2001} / January / 1};
  const sys_time<milliseconds> distantPast = referenceDate - seconds{63114076800};
  const sys_time<milliseconds> decidedAt =
      time_point_cast<milliseconds>(runtime::VirtualRuntime::defaultStart()) + 1580ms;
  const std::string since = std::to_string((decidedAt - distantPast).count());

  const std::string decision =
      "t=1.580s [DockClick] handler: app=Notes pid=501 ctx.wasActive=true ctx.wasHidden=false recentlyActivated=false "
      "sinceActivation=" + since + "ms lastActivatedPID=0";

  const auto played = play(scenario(
      kClickToHide, R"([{"advance": 1.5}, {"pointer": {"dockItem": "com.example.notes"}}, "click", {"advance": 0.1}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.containing("[DockClick] handler"),
              ElementsAre(decision, "t=1.580s [DockClick] handler: HIDE Notes — was already active"));
}

// Opening the settings window activates the application, as the platform does: Notes, active
// before, is deactivated. A click on its icon right after the window closed is the Dock activating
// Notes again, which the delegate tells from a click on the active application's icon.
TEST(ScenarioPlayer, AClickOnTheIconOfTheApplicationActiveBeforeTheSettingsActivatesIt) {
  const auto played = play(scenario(kClickToHide, R"([
    {"advance": 1}, "clickStatusItem", {"chooseMenuItem": "Settings…"}, {"advance": 1},
    {"closeWindow": "General"}, {"pointer": {"dockItem": "com.example.notes"}}, "click", {"advance": 0.2},
    {"print": "applications"}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(played.block("choose menu item \"Settings…\"", 4),
              ElementsAre("t=1.000s choose menu item \"Settings…\"",
                          "  workspace: NSWorkspaceDidDeactivateApplicationNotification Notes (501)",
                          "  workspace: NSWorkspaceDidActivateApplicationNotification Lumora 2 (300)",
                          "t=1.000s [DockClick] workspace activated Lumora 2 pid=300"));
  EXPECT_THAT(played.containing("[DockClick] handler"),
              ElementsAre("t=2.080s [DockClick] handler: app=Notes pid=501 ctx.wasActive=false ctx.wasHidden=false "
                          "recentlyActivated=true sinceActivation=80ms lastActivatedPID=501",
                          "t=2.080s [DockClick] handler: SKIP Notes — macOS just activated it"));
  EXPECT_EQ(applicationsAfter(played, "t=2.200s applications"), kUnchanged);
}

// ⌥-click Notes hides every other regular application that shows (Finder, Mail) — never the
// accessory Helper, nor Calendar, hidden already. ⌥-clicking Notes again restores those still
// hidden (Mail, shown by the user meanwhile, is passed over) and activates Notes again 100 ms later.
TEST(ScenarioPlayer, OptionClickHidesOthersAndASecondOneRestoresThem) {
  const auto played = play(scenario(kClickToHide, R"([
    {"advance": 1}, {"pointer": {"dockItem": "com.example.notes"}}, {"advance": 0.5},
    {"click": {"modifiers": ["option"]}}, {"print": "applications"},
    {"unhide": 502}, {"advance": 0.5},
    {"click": {"modifiers": ["option"]}}, {"advance": 0.2}, {"print": "applications"}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(
      played.containing("[DockClick]"),
      ElementsAreArray({
          "t=1.500s [DockClick] mouseDown app=Notes bundleID=com.example.notes wasActive=true wasHidden=false mods=[⌥]",
          "t=1.500s [DockClick] handler: ⌥+click → HIDE OTHERS (keep Notes)",
          "t=1.500s [DockClick] hideAllAppsExcept: hid 2 app(s) — tracked for restore",
          "t=2.000s [DockClick] mouseDown app=Notes bundleID=com.example.notes wasActive=true wasHidden=false mods=[⌥]",
          "t=2.000s [DockClick] handler: ⌥+click (toggle) → RESTORE previously hidden",
          "t=2.000s [DockClick] restoreHideOthersTracked: restored 1 of 2 tracked app(s)",
          "t=2.100s [DockClick] handler: re-activated Notes after restore delay",
      }));
  EXPECT_THAT(applicationsAfter(played, "t=1.500s applications"),
              ElementsAreArray(applications(" hidden", " active", " hidden", " hidden")));
  EXPECT_THAT(applicationsAfter(played, "t=2.200s applications"),
              ElementsAreArray(applications("", " active", "", " hidden")));
}

// ⌥-click Notes, then ⌥-click Mail: what was hidden for Notes comes back first (Mail itself the
// Dock has shown already), then everything but Mail is hidden.
TEST(ScenarioPlayer, OptionClickOnAnotherIconRestoresFirstThenHidesOthersForIt) {
  const auto played = play(scenario(kClickToHide, R"([
    {"advance": 1}, {"pointer": {"dockItem": "com.example.notes"}},
    {"click": {"modifiers": ["option"]}}, {"advance": 0.5},
    {"pointer": {"dockItem": "com.example.mail"}}, {"click": {"modifiers": ["option"]}}, {"print": "applications"}])"));
  EXPECT_EQ(played.status, 0);
  EXPECT_THAT(
      played.containing("[DockClick]"),
      ElementsAreArray({
          "t=1.000s [DockClick] mouseDown app=Notes bundleID=com.example.notes wasActive=true wasHidden=false mods=[⌥]",
          "t=1.000s [DockClick] handler: ⌥+click → HIDE OTHERS (keep Notes)",
          "t=1.000s [DockClick] hideAllAppsExcept: hid 2 app(s) — tracked for restore",
          "t=1.500s [DockClick] mouseDown app=Mail bundleID=com.example.mail wasActive=false wasHidden=true mods=[⌥]",
          "t=1.500s [DockClick] handler: ⌥+click switch → restore prev hidden first",
          "t=1.500s [DockClick] restoreHideOthersTracked: restored 1 of 2 tracked app(s)",
          "t=1.500s [DockClick] handler: ⌥+click → HIDE OTHERS (keep Mail)",
          "t=1.500s [DockClick] hideAllAppsExcept: hid 2 app(s) — tracked for restore",
          "t=1.500s [DockClick] workspace activated Mail pid=502",
      }));
  EXPECT_THAT(applicationsAfter(played, "t=1.500s applications"),
              ElementsAreArray(applications(" hidden", " hidden", " active", " hidden")));
}

}  // namespace
}  // namespace lumora::app
