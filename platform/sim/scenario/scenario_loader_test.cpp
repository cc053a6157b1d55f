/*
 * Tests for ScenarioLoader that go only through loadString and loadFile. One value-parameterized
 * fixture, MalformedScenario, feeds a table of broken documents to loadString under the name
 * "t.json" and requires the exact error text. Each case therefore pins both where the problem is
 * (file, line and column for syntax, otherwise a field path) and what the message says. The other
 * tests load valid documents and inspect the resulting Scenario: which defaults are filled in, how
 * JSON shapes map onto the desktop description and onto the timeline's step variants, and which
 * pids may be used again.
 */
#include "platform/sim/scenario/scenario_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora::platform::sim {
namespace {

// A desktop with one application (pid 501) holding one window (101), for references.
std::string withNotes(const std::string& timeline) {
  // Places `timeline`, which must be the text of a JSON array, after the "timeline" key of a fixed
  // document, then closes the outer object. Cases that refer to pid 501 or window 101 use it so
  // that those references resolve and only the field under test fails. For example,
  // withNotes("[]") gives the Notes desktop followed by "timeline": []}.
  return R"({"desktop": {"applications": [{"pid": 501, "bundleId": "com.example.notes", "name": "Notes",
             "windows": [{"number": 101, "title": "Editor"}]}]},
             "timeline": )" +
         timeline + "}";
}

// One rejection case. `name` becomes the gtest test name, `text` is the whole document passed to
// loadString, and `error` is the full expected message including its "t.json" prefix. The
// comparison is exact, so any change of wording, punctuation or field-path format in the loader
// has to be copied here.
struct Malformed {
  std::string name;
  std::string text;
  std::string error;
};

// gtest calls PrintTo to show a parameter in failure and listing output. Printing only the name
// keeps cases such as the million-bracket document from dumping megabytes of text into the log.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

// The fixture is empty because each case gets everything it needs through GetParam(). Both
// instantiations below share it, each with its own prefix, and the final lambda in each names
// every generated test after its case.
class MalformedScenario : public ::testing::TestWithParam<Malformed> {};

// A rejected document must leave `scenario` empty, which the explicit operator bool reports as
// false. It must also carry exactly the expected text in `error`.
TEST_P(MalformedScenario, IsRejectedWithWhereAndWhat) {
  // Passing "t.json" as the name is why every expected message below begins with "t.json".
  const ScenarioLoadResult result = ScenarioLoader::loadString(GetParam().text, "t.json");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, MalformedScenario,
    ::testing::Values(
        Malformed{"SyntaxErrorNamesLineAndColumn", "{\n  \"timeline\": [\n    \"wake\",\n  ]\n}",
                  "t.json:4:3: syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal"},
        Malformed{
            "EmptyInput", "",
            "t.json:1:1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        Malformed{"NotAnObject", "[]", "t.json: expected an object"},
        Malformed{"NestedDeeperThanAnyScenario", "{\"desktop\": " + std::string(64, '[') + std::string(64, ']') + "}",
                  "t.json: the document nests deeper than 64 levels"},
        Malformed{"NestedDeepEnoughToExhaustTheStack",
                  "{\"desktop\": " + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}",
                  "t.json: the document nests deeper than 64 levels"},
        Malformed{"WrongType", R"({"timeline": [{"advance": "soon"}]})",
                  "t.json: timeline[0].advance: expected a number"},
        Malformed{"NegativeAdvance", R"({"timeline": [{"advance": -1}]})",
                  "t.json: timeline[0].advance: expected a number from 0 to 1000000"},
        Malformed{"NumberTooLargeForJson", R"({"timeline": [{"advance": 1e400}]})",
                  "t.json: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
        Malformed{"FarAwayFrame", withNotes(R"([{"window": {"action": "move", "number": 101, "to": [1e9, 0]}}])"),
                  "t.json: timeline[0].window.to: expected numbers from -100000 to 100000"},
        Malformed{"ShortFrame",
                  withNotes(R"([{"window": {"action": "create", "pid": 501, "number": 102, "frame": [0, 0, 10]}}])"),
                  "t.json: timeline[0].window.frame: expected 4 numbers"},
        Malformed{"NegativeSize", withNotes(R"([{"window": {"action": "resize", "number": 101, "size": [10, -1]}}])"),
                  "t.json: timeline[0].window.size: a size cannot be negative"},
        Malformed{"UnknownField",
                  R"({"desktop": {"applications": [{"pid": 1, "bundleId": "a", "name": "A", "titel": "x"}]}})",
                  "t.json: desktop.applications[0].titel: unknown field"},
        Malformed{"UnknownTopLevelField", R"({"timelime": []})", "t.json: timelime: unknown field"},
        Malformed{"MissingField", R"({"desktop": {"applications": [{"bundleId": "a", "name": "A"}]}})",
                  "t.json: desktop.applications[0].pid: missing"},
        Malformed{"EmptyBundleIdentifier", R"({"desktop": {"installed": [{"bundleId": "", "name": "A"}]}})",
                  "t.json: desktop.installed[0].bundleId: a bundle identifier cannot be empty"},
        Malformed{"PidOutOfRange", R"({"desktop": {"applications": [{"pid": -4, "bundleId": "a", "name": "A"}]}})",
                  "t.json: desktop.applications[0].pid: expected a whole number from 1 to 2147483647"},
        Malformed{"UnknownPid", withNotes(R"([{"terminate": 999}])"),
                  "t.json: timeline[0].terminate: unknown application pid 999"},
        Malformed{"PidAfterTermination", withNotes(R"([{"terminate": 501}, {"activate": 501}])"),
                  "t.json: timeline[1].activate: application pid 501 is no longer running"},
        Malformed{"WindowOfTerminatedApplication",
                  withNotes(R"([{"terminate": 501}, {"window": {"action": "close", "number": 101}}])"),
                  "t.json: timeline[1].window.number: unknown window 101"},
        Malformed{"PidOfAnApplicationThatQuit",
                  withNotes(R"([{"terminate": 501}, {"launch": {"bundleId": "com.example.notes", "pid": 501}}])"),
                  "t.json: timeline[1].launch.pid: pid 501 was taken by Notes, which quit (pids are never reused)"},
        Malformed{"PidOfASystemProcess",
                  R"({"desktop": {"applications": [{"pid": 302, "bundleId": "a", "name": "A"}]}})",
                  "t.json: desktop.applications[0].pid: pid 302 is already taken by Finder"},
        Malformed{"PidOfTheApplicationItself",
                  R"({"desktop": {"applications": [{"pid": 300, "bundleId": "a", "name": "A"}]}})",
                  "t.json: desktop.applications[0].pid: pid 300 is already taken by Lumora 2"},
        Malformed{"PidAnInstalledBundleKeeps",
                  R"({"desktop": {"installed": [{"bundleId": "a", "name": "A", "pid": 600}],
                                  "applications": [{"pid": 600, "bundleId": "b", "name": "B"}]}})",
                  "t.json: desktop.applications[0].pid: pid 600 is already taken by A"},
        Malformed{"NumberOfAClosedWindow",
                  withNotes(R"([{"window": {"action": "close", "number": 101}},
                                {"showBanner": {"number": 101, "title": "Hello"}}])"),
                  "t.json: timeline[1].showBanner.number: window number 101 was used before (window numbers are never "
                  "reused)"},
        Malformed{"BannerAfterNotificationCenterQuit", R"({"timeline": [{"terminate": 304}, {"showBanner": {}}]})",
                  "t.json: timeline[1].showBanner: the desktop has no Notification Center"},
        Malformed{"DuplicateWindowNumber",
                  withNotes(R"([{"window": {"action": "create", "pid": 501, "number": 101}}])"),
                  "t.json: timeline[0].window.number: window number 101 is already in use"},
        Malformed{"UnknownSpace",
                  R"({"desktop": {"applications": [{"pid": 1, "bundleId": "a", "name": "A",
                      "windows": [{"number": 5, "spaces": [1, 7]}]}]}})",
                  "t.json: desktop.applications[0].windows[0].spaces[1]: unknown Space 7"},
        Malformed{"UnknownBundle", R"({"timeline": [{"launch": {"bundleId": "com.example.mail", "pid": 600}}]})",
                  "t.json: timeline[0].launch.bundleId: unknown bundle 'com.example.mail' (neither installed nor "
                  "declared as an application)"},
        Malformed{"UnknownStepKind", withNotes(R"([{"minimise": 101}])"),
                  "t.json: timeline[0]: unknown step kind 'minimise'"},
        Malformed{"TwoKindsInOneStep", R"({"timeline": [{"sleep": {}, "wake": {}}]})",
                  "t.json: timeline[0]: expected exactly one step kind, found 2"},
        Malformed{"StepOfWrongShape", R"({"timeline": [42]})",
                  "t.json: timeline[0]: expected a step: an object with one key (its kind) or the name of a step kind"},
        Malformed{"BadEnum", R"({"desktop": {"dock": {"edge": "top"}}})",
                  "t.json: desktop.dock.edge: unknown Dock edge 'top' (expected bottom, left or right)"},
        Malformed{"BadWindowAction", withNotes(R"([{"window": {"action": "minimise", "number": 101}}])"),
                  "t.json: timeline[0].window.action: unknown window action 'minimise' (expected create, close, move, "
                  "resize, retitle, minimize, restore, enterFullScreen, exitFullScreen, space, focus or raise)"},
        Malformed{"BadModifier", R"({"timeline": [{"click": {"modifiers": ["alt"]}}]})",
                  "t.json: timeline[0].click.modifiers[0]: unknown modifier 'alt' (expected option, command, shift or "
                  "control)"},
        Malformed{"UnknownFault", R"({"timeline": [{"fault": {"freeze": {}}}]})",
                  "t.json: timeline[0].fault: unknown fault 'freeze' (expected hang, unhang, quitAfterCalls, "
                  "destroyWindowAfterReads, privateCall, observerCreation, capture, shareableContent, "
                  "globalMonitors or loginItem)"},
        Malformed{"ArgumentsForANameOnlyStep", R"({"timeline": [{"wake": true}]})",
                  "t.json: timeline[0].wake: takes no arguments"},
        Malformed{"TwoActiveApplications",
                  R"({"desktop": {"applications": [{"pid": 1, "bundleId": "a", "name": "A", "active": true},
                                                   {"pid": 2, "bundleId": "b", "name": "B", "active": true}]}})",
                  "t.json: desktop.applications[1].active: application 1 is already active"},
        Malformed{"PrimaryDisplayOffOrigin",
                  R"({"desktop": {"displays": [{"id": 1, "frame": [10, 0, 800, 600], "spaces": [1]}]}})",
                  "t.json: desktop.displays[0].frame: the first display is the primary one and sits at (0, 0)"},
        Malformed{"StageGroupOutOfRange", R"({"timeline": [{"pointer": {"stageGroup": 0}}]})",
                  "t.json: timeline[0].pointer.stageGroup: no Stage Manager group 0 (there are 0)"},
        Malformed{"NullUserDefault", R"({"desktop": {"userDefaults": {"hoverDelay": null}}})",
                  "t.json: desktop.userDefaults.hoverDelay: null cannot be stored"}),
    [](const ::testing::TestParamInfo<Malformed>& param) { return param.param.name; });

// The steps and faults that drive the desktop's newer switches and the client's steps.
INSTANTIATE_TEST_SUITE_P(
    LoaderOfSwitchesAndClientSteps, MalformedScenario,
    ::testing::Values(
        Malformed{"UnknownActivationPolicy",
                  withNotes(R"([{"activationPolicy": {"pid": 501, "policy": "background"}}])"),
                  "t.json: timeline[0].activationPolicy.policy: unknown policy 'background' (expected regular, "
                  "accessory or prohibited)"},
        Malformed{"ActivationPolicyOfAnApplicationThatQuit",
                  withNotes(R"([{"terminate": 501}, {"activationPolicy": {"pid": 501, "policy": "accessory"}}])"),
                  "t.json: timeline[1].activationPolicy.pid: application pid 501 is no longer running"},
        Malformed{"LostNotificationsNotABoolean",
                  withNotes(R"([{"terminate": 501},
                                {"launch": {"bundleId": "com.example.notes", "pid": 600, "notificationsLost": 1}}])"),
                  "t.json: timeline[1].launch.notificationsLost: expected true or false"},
        Malformed{"NullDefault", R"({"timeline": [{"setDefault": {"key": "hoverDelay", "value": null}}]})",
                  "t.json: timeline[0].setDefault.value: null cannot be stored (removeDefault removes a key)"},
        Malformed{"DefaultWithoutValue", R"({"timeline": [{"setDefault": {"key": "hoverDelay"}}]})",
                  "t.json: timeline[0].setDefault.value: missing"},
        Malformed{"EmptyDefaultsKey", R"({"timeline": [{"removeDefault": ""}]})",
                  "t.json: timeline[0].removeDefault: a key cannot be empty"},
        Malformed{"UnknownLoginItemCall", R"({"desktop": {"faults": [{"loginItem": {"call": "enable", "fails": null}}]}})",
                  "t.json: desktop.faults[0].loginItem.call: unknown login-item call 'enable' (expected register or "
                  "unregister)"},
        Malformed{"LoginItemFailureWithoutText",
                  R"({"timeline": [{"fault": {"loginItem": {"call": "register", "fails": ""}}}]})",
                  "t.json: timeline[0].fault.loginItem.fails: expected the failure's text, or null"},
        Malformed{"LoginItemFaultThatSaysNeitherWay",
                  R"({"timeline": [{"fault": {"loginItem": {"call": "unregister"}}}]})",
                  "t.json: timeline[0].fault.loginItem.fails: missing"},
        Malformed{"StripStaysWhileStageManagerIsOn",
                  R"({"desktop": {"stageManager": {"enabled": true, "stripStays": true}}})",
                  "t.json: desktop.stageManager.stripStays: the strip stays only while Stage Manager is off (enabled "
                  "false)"},
        Malformed{"UnknownPrint", R"({"timeline": [{"print": "everything"}]})",
                  "t.json: timeline[0].print: unknown print 'everything' (expected snapshot, displays, applications, "
                  "windows, defaults, engine or app)"},
        Malformed{"PrintOfWrongShape", R"({"timeline": [{"print": 3}]})",
                  "t.json: timeline[0].print: expected snapshot, displays, applications, windows, defaults, engine or "
                  "app, or {\"comment\": text}"},
        Malformed{"StatusItemClickedFalse", R"({"timeline": [{"clickStatusItem": false}]})",
                  "t.json: timeline[0].clickStatusItem: expected true"},
        Malformed{"QuitWithArguments", R"({"timeline": [{"quit": {"force": true}}]})",
                  "t.json: timeline[0].quit: expected true"},
        Malformed{"EmptyMenuItemTitle", R"({"timeline": [{"chooseMenuItem": ""}]})",
                  "t.json: timeline[0].chooseMenuItem: expected a title, not an empty text"},
        Malformed{"ButtonByNumber", R"({"timeline": [{"pressButton": 2}]})",
                  "t.json: timeline[0].pressButton: expected a string"},
        Malformed{"CardZero", R"({"timeline": [{"clickCard": 0}]})",
                  "t.json: timeline[0].clickCard: expected a whole number from 1 to 10000"},
        Malformed{"UnknownCardButton", R"({"timeline": [{"clickCardButton": {"card": 1, "button": "fullScreen"}}]})",
                  "t.json: timeline[0].clickCardButton.button: unknown card button 'fullScreen' (expected close, "
                  "minimize or zoom)"},
        Malformed{"CardButtonWithoutCard", R"({"timeline": [{"clickCardButton": {"button": "zoom"}}]})",
                  "t.json: timeline[0].clickCardButton.card: missing"},
        Malformed{"UnknownTrackingSwitch", R"({"timeline": [{"tracking": "pause"}]})",
                  "t.json: timeline[0].tracking: unknown tracking switch 'pause' (expected start or stop)"},
        Malformed{"BadgePollingByWord", R"({"timeline": [{"badgePolling": "on"}]})",
                  "t.json: timeline[0].badgePolling: expected true or false"},
        Malformed{"ScreenshotAtAnAbsolutePath", R"({"timeline": [{"screenshot": "/tmp/panel.png"}]})",
                  "t.json: timeline[0].screenshot: expected a relative path, not '/tmp/panel.png'"},
        Malformed{"ScreenshotOutsideTheOutputFolder", R"({"timeline": [{"screenshot": "shots/../../panel.png"}]})",
                  "t.json: timeline[0].screenshot: a '..' component would leave the output folder: "
                  "'shots/../../panel.png'"},
        Malformed{"ScreenshotNotAPicture", R"({"timeline": [{"screenshot": "panel.txt"}]})",
                  "t.json: timeline[0].screenshot: expected a file name ending in .png, not 'panel.txt'"},
        Malformed{"ScreenshotNamedOnlyByItsExtension", R"({"timeline": [{"screenshot": "shots/.png"}]})",
                  "t.json: timeline[0].screenshot: expected a file name ending in .png, not 'shots/.png'"},
        Malformed{"ScreenshotOfNoFile", R"({"timeline": [{"screenshot": ""}]})",
                  "t.json: timeline[0].screenshot: expected a file name ending in .png, not ''"},
        Malformed{"ScreenshotOfAnUnknownSubject", R"({"timeline": [{"screenshot": {"file": "a.png", "of": "dock"}}]})",
                  "t.json: timeline[0].screenshot.of: unknown screenshot subject 'dock' (expected desktop or panel)"},
        Malformed{"PanelScreenshotLeavingTheFolder", R"({"timeline": [{"screenshot": {"file": "../a.png", "of": "panel"}}]})",
                  "t.json: timeline[0].screenshot.file: a '..' component would leave the output folder: '../a.png'"},
        Malformed{"ScreenshotWithAControlCharacter", R"({"timeline": [{"screenshot": "a\tb.png"}]})",
                  "t.json: timeline[0].screenshot: a file name cannot hold control characters"},
        Malformed{"NullSetting", R"({"timeline": [{"setting": {"key": "hoverDelay", "value": null}}]})",
                  "t.json: timeline[0].setting.value: a setting cannot be null"},
        Malformed{"DragWithoutItsEnd", R"({"timeline": [{"drag": {"from": [1, 2]}}]})",
                  "t.json: timeline[0].drag.to: missing"},
        Malformed{"UnknownOverlayAnchor", R"({"timeline": [{"overlay": {"anchor": {"corner": 3}}}]})",
                  "t.json: timeline[0].overlay.anchor: unknown overlay anchor 'corner' (expected aboveCenter, origin, "
                  "aligned, frame or center)"},
        Malformed{"OverlayAnchorWithoutItsValues", R"({"timeline": [{"overlay": {"anchor": "origin"}}]})",
                  "t.json: timeline[0].overlay.anchor: the anchor 'origin' needs its values"},
        Malformed{"UnknownOverlayAlignment",
                  R"({"timeline": [{"overlay": {"anchor": {"aligned": {"horizontal": "left"}}}}]})",
                  "t.json: timeline[0].overlay.anchor.aligned.horizontal: unknown horizontal alignment 'left' "
                  "(expected leading, center or trailing)"},
        Malformed{"UnknownOverlayVisibility", R"({"timeline": [{"overlay": {"visibility": "locked"}}]})",
                  "t.json: timeline[0].overlay.visibility: unknown overlay visibility 'locked' (expected always, "
                  "lockScreenOnly or unlockedOnly)"}),
    [](const ::testing::TestParamInfo<Malformed>& param) { return param.param.name; });

// loadFile reports a file it cannot open using the path exactly as given, with no field path. It
// uses the same `error` member as parse and check failures.
TEST(ScenarioLoader, AMissingFileIsNamed) {
  const ScenarioLoadResult result = ScenarioLoader::loadFile("/nonexistent/demo.json");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, "/nonexistent/demo.json: cannot open the file");
}

// Compare this with the PidAnInstalledBundleKeeps case. A pid declared on an installed bundle is
// reserved for that bundle, so launching the same bundle with it passes, while an application of
// another bundle that uses it is refused. Steps may also name pids the desktop itself holds (302
// and 301 here), even though declaring an application on such a pid is refused.
TEST(ScenarioLoader, ALaunchMayUseThePidItsBundleKeepsAndStepsMayNameTheSystemProcesses) {
  const ScenarioLoadResult result = ScenarioLoader::loadString(R"({
      "desktop": {"installed": [{"bundleId": "com.example.mail", "name": "Mail", "pid": 600}]},
      "timeline": [{"launch": {"bundleId": "com.example.mail", "pid": 600}}, {"hide": 302}, {"terminate": 301}]})");
  // Streaming `error` into the assertion shows the loader's own message if a valid document is
  // unexpectedly refused.
  ASSERT_TRUE(result) << result.error;
  // The declared pid stays recorded on the installed entry.
  EXPECT_EQ(result.scenario->desktop.installed[0].pid, 600);
}

// A document with no displays and a window given only a number and a title shows what the loader
// fills in. The four steps cover the bare-string step form, enum and flag fields, a point, and the
// comment form of print.
TEST(ScenarioLoader, FillsDefaultsAndMapsFieldsOntoTheDesktopDescription) {
  const ScenarioLoadResult result = ScenarioLoader::loadString(withNotes(R"([
      "wake",
      {"click": {"button": "right", "modifiers": ["option", "shift"]}},
      {"window": {"action": "move", "number": 101, "to": [5, 6]}},
      {"print": {"comment": "done"}}])"));
  ASSERT_TRUE(result) << result.error;
  const Scenario& s = *result.scenario;

  // With no displays declared, the loader supplies one: a primary display at the origin, 1440 by
  // 900, holding Space 1.
  ASSERT_EQ(s.desktop.displays.size(), 1u);
  EXPECT_EQ(s.desktop.displays[0].spec.frame, (Rect{{0, 0}, {1440, 900}}));
  EXPECT_EQ(s.desktop.displays[0].spaces, std::vector<SpaceID>{1});
  ASSERT_EQ(s.desktop.applications.size(), 1u);
  // A window declared with only a number and a title gets the standard subrole and is listed in
  // windows. Its `spaces` stays unset, which the message below explains as leaving placement to
  // the desktop.
  const scenario::Window& window = s.desktop.applications[0].windows[0];
  EXPECT_EQ(window.number, 101u);
  EXPECT_EQ(window.spec.subrole, "AXStandardWindow");
  EXPECT_TRUE(window.spec.listedInWindows);
  EXPECT_FALSE(window.spec.spaces) << "no Spaces given: the desktop places the window";

  ASSERT_EQ(s.timeline.size(), 4u);
  // Each step keeps its JSON path, in the same form that error messages use.
  EXPECT_EQ(s.timeline[1].path, "timeline[1]");
  // The bare string "wake" loads like an object step of that kind and becomes a SystemEvent.
  ASSERT_TRUE(std::holds_alternative<scenario::SystemEvent>(s.timeline[0].action));
  const auto& click = std::get<scenario::Click>(s.timeline[1].action);
  EXPECT_EQ(click.button, MouseButton::right);
  // Modifiers are bit flags: the listed names are ORed into one value, so ["option", "shift"]
  // equals kOption | kShift.
  EXPECT_EQ(click.modifiers, modifier::kOption | modifier::kShift);
  const auto& move = std::get<scenario::WindowChange>(s.timeline[2].action);
  EXPECT_EQ(move.kind, scenario::WindowChange::Kind::move);
  // A move carries only the new origin: the `to` pair [5, 6] becomes Point{5, 6}.
  EXPECT_EQ(move.origin, (Point{5, 6}));
  EXPECT_EQ(std::get<scenario::Print>(s.timeline[3].action).comment, "done");
}

// Covers the desktop's switches, the steps that change them while the timeline runs, and how null,
// text and absence map onto optional fields.
TEST(ScenarioLoader, ReadsTheDesktopsSwitchesAndDefaults) {
  const ScenarioLoadResult result = ScenarioLoader::loadString(R"({
      "desktop": {"installed": [{"bundleId": "com.example.mail", "name": "Mail"}],
                  "applications": [{"pid": 501, "bundleId": "com.example.notes", "name": "Notes",
                                    "windows": [{"number": 101}]}],
                  "stageManager": {"stripStays": true, "groups": [[101]]},
                  "faults": [{"loginItem": {"call": "register", "fails": "Operation not permitted"}}]},
      "timeline": [
        {"activationPolicy": {"pid": 501, "policy": "accessory"}},
        {"launch": {"bundleId": "com.example.mail", "pid": 600, "notificationsLost": true}},
        {"setDefault": {"key": "excluded", "value": [1, "a"]}},
        {"removeDefault": "hoverDelay"},
        {"fault": {"loginItem": {"call": "unregister", "fails": null}}},
        {"print": "defaults"}]})");
  ASSERT_TRUE(result) << result.error;
  const Scenario& s = *result.scenario;
  // stripStays may be true here because `enabled`, not given, defaults to false. With enabled
  // true, the StripStaysWhileStageManagerIsOn case is refused.
  EXPECT_TRUE(s.desktop.stageManager.stripStays);
  EXPECT_FALSE(s.desktop.stageManager.enabled);
  const auto& registration = std::get<scenario::LoginItemSwitch>(s.desktop.faults[0]);
  // "register" maps to Call::registerItem, and text in `fails` becomes the failure message
  // unchanged.
  EXPECT_EQ(registration.call, SimLoginItems::Call::registerItem);
  EXPECT_EQ(registration.failure, "Operation not permitted");

  const auto& policy = std::get<scenario::ActivationPolicyChange>(s.timeline[0].action);
  EXPECT_EQ(policy.pid, 501);
  EXPECT_EQ(policy.policy, ActivationPolicy::accessory);
  EXPECT_TRUE(std::get<scenario::Launch>(s.timeline[1].action).notificationsLost);
  const auto& set = std::get<scenario::DefaultsChange>(s.timeline[2].action);
  EXPECT_EQ(set.key, "excluded");
  // A whole JSON number loads as a 64-bit integer Value and text loads as a string Value, both
  // inside an Array. The 0.25 setting in the next test stays a double.
  EXPECT_EQ(set.value, Value(Array{Value(std::int64_t{1}), Value("a")}));
  const auto& removal = std::get<scenario::DefaultsChange>(s.timeline[3].action);
  EXPECT_EQ(removal.key, "hoverDelay");
  // removeDefault yields the same DefaultsChange type as setDefault, told apart by an empty value.
  // This is why setDefault refuses a null or missing value.
  EXPECT_FALSE(removal.value);
  const auto& unregistration = std::get<scenario::LoginItemSwitch>(std::get<scenario::FaultChange>(s.timeline[4].action).fault);
  EXPECT_EQ(unregistration.call, SimLoginItems::Call::unregisterItem);
  // `"fails": null` loads as no failure. It differs from a missing `fails` and from empty text,
  // both of which are refused.
  EXPECT_FALSE(unregistration.failure);
  // The name "defaults" is a desktop print held in scenario::Print, whereas "app" and "engine"
  // load as client steps, as the next test shows.
  EXPECT_EQ(std::get<scenario::Print>(s.timeline[5].action).what, scenario::Print::What::defaults);
}

// Each client step in its JSON form, and what the loader makes of it.
TEST(ScenarioLoader, ReadsTheClientSteps) {
  using namespace scenario;
  // Every step here targets the client, so the whole timeline maps onto ClientStep alternatives.
  // Shorthand and full forms are mixed to show that they load alike.
  const ScenarioLoadResult result = ScenarioLoader::loadString(R"({"timeline": [
      {"clickStatusItem": true}, "clickStatusItem",
      {"chooseMenuItem": "Settings…"},
      {"pressButton": "Continue"},
      {"closeWindow": "Settings"},
      {"quit": true},
      {"screenshot": "shots/panel.png"},
      {"screenshot": {"file": "close.png", "of": "panel"}},
      {"print": "app"},
      {"tracking": "stop"}, {"tracking": "start"},
      {"badgePolling": true}, {"badgePolling": false},
      {"print": "engine"},
      {"pointerToCard": 2}, {"clickCard": 1},
      {"clickCardButton": {"card": 3, "button": "minimize"}},
      {"overlay": {"anchor": {"aligned": {"horizontal": "trailing", "vertical": "top", "padding": 24}},
                   "visibility": "lockScreenOnly", "text": "Away"}},
      {"overlay": {"anchor": {"frame": [10, 20, 300, 40]}}},
      {"overlay": false},
      {"setting": {"key": "hoverDelay", "value": 0.25}}]})");
  ASSERT_TRUE(result) << result.error;
  std::vector<ClientStep> steps;
  // std::get throws std::bad_variant_access if a step loaded as another action type, so this loop
  // also checks that every step is a client step.
  for (const Step& step : result.scenario->timeline) steps.push_back(std::get<ClientStep>(step.action));
  ASSERT_EQ(steps.size(), 21u);
  EXPECT_TRUE(std::holds_alternative<StatusItemClick>(steps[0]));
  // The bare name "clickStatusItem" and {"clickStatusItem": true} give the same step; false is
  // refused.
  EXPECT_TRUE(std::holds_alternative<StatusItemClick>(steps[1]));
  EXPECT_EQ(std::get<ChooseMenuItem>(steps[2]).title, "Settings…");
  EXPECT_EQ(std::get<PressButton>(steps[3]).title, "Continue");
  EXPECT_EQ(std::get<CloseOwnWindow>(steps[4]).title, "Settings");
  EXPECT_TRUE(std::holds_alternative<QuitApplication>(steps[5]));
  EXPECT_EQ(std::get<Screenshot>(steps[6]).file, "shots/panel.png");
  // A screenshot given as a plain string is taken of the desktop; the object form names its
  // subject.
  EXPECT_EQ(std::get<Screenshot>(steps[6]).subject, Screenshot::Subject::desktop);
  EXPECT_EQ(std::get<Screenshot>(steps[7]).file, "close.png");
  EXPECT_EQ(std::get<Screenshot>(steps[7]).subject, Screenshot::Subject::panel);
  EXPECT_TRUE(std::holds_alternative<PrintApplication>(steps[8]));
  // "stop" and "start" both map onto SetTracking, with `on` false and true respectively.
  EXPECT_FALSE(std::get<SetTracking>(steps[9]).on);
  EXPECT_TRUE(std::get<SetTracking>(steps[10]).on);
  EXPECT_TRUE(std::get<SetBadgePolling>(steps[11]).on);
  EXPECT_FALSE(std::get<SetBadgePolling>(steps[12]).on);
  EXPECT_TRUE(std::holds_alternative<PrintEngine>(steps[13]));
  EXPECT_EQ(std::get<PointerToCard>(steps[14]).card, 2);
  EXPECT_EQ(std::get<ClickCard>(steps[15]).card, 1);
  EXPECT_EQ(std::get<ClickCardButton>(steps[16]).card, 3);
  EXPECT_EQ(std::get<ClickCardButton>(steps[16]).button, ClickCardButton::Button::minimize);
  const auto& aligned = std::get<OverlayChange>(steps[17]);
  // An overlay object carries settings, so switchOnly is false. Anchor, alignment, padding,
  // visibility and text come straight from the JSON.
  EXPECT_FALSE(aligned.switchOnly);
  EXPECT_EQ(aligned.anchor, OverlayChange::Anchor::aligned);
  EXPECT_EQ(aligned.horizontal, OverlayChange::Horizontal::trailing);
  EXPECT_EQ(aligned.vertical, OverlayChange::Vertical::top);
  EXPECT_EQ(aligned.padding, 24);
  EXPECT_EQ(aligned.visibility, OverlayChange::Visibility::lockScreenOnly);
  EXPECT_EQ(aligned.text, "Away");
  const auto& framed = std::get<OverlayChange>(steps[18]);
  EXPECT_EQ(framed.frame, (Rect{{10, 20}, {300, 40}}));
  // Visibility defaults to always when it is not given.
  EXPECT_EQ(framed.visibility, OverlayChange::Visibility::always);
  // `"overlay": false` loads as a switch-only change with enabled false.
  EXPECT_TRUE(std::get<OverlayChange>(steps[19]).switchOnly);
  EXPECT_FALSE(std::get<OverlayChange>(steps[19]).enabled);
  EXPECT_EQ(std::get<ChangeSetting>(steps[20]).key, "hoverDelay");
  // 0.25 stays a double Value; it is not turned into an integer.
  EXPECT_EQ(std::get<ChangeSetting>(steps[20]).value, Value(0.25));
}

}  // namespace
}  // namespace lumora::platform::sim
