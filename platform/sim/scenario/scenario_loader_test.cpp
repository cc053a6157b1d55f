#include "platform/sim/scenario/scenario_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora::platform::sim {
namespace {

// A desktop with one application (pid 501) holding one window (101), for references.
std::string withNotes(const std::string& timeline) {
  return R"({"desktop": {"applications": [{"pid": 501, "bundleId": "com.example.notes", "name": "Notes",
             "windows": [{"number": 101, "title": "Editor"}]}]},
             "timeline": )" +
         timeline + "}";
}

struct Malformed {
  std::string name;
  std::string text;
  std::string error;
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class MalformedScenario : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedScenario, IsRejectedWithWhereAndWhat) {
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
                  "destroyWindowAfterReads, privateCall, observerCreation, capture, shareableContent or "
                  "globalMonitors)"},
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

TEST(ScenarioLoader, AMissingFileIsNamed) {
  const ScenarioLoadResult result = ScenarioLoader::loadFile("/nonexistent/demo.json");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, "/nonexistent/demo.json: cannot open the file");
}

TEST(ScenarioLoader, ALaunchMayUseThePidItsBundleKeepsAndStepsMayNameTheSystemProcesses) {
  const ScenarioLoadResult result = ScenarioLoader::loadString(R"({
      "desktop": {"installed": [{"bundleId": "com.example.mail", "name": "Mail", "pid": 600}]},
      "timeline": [{"launch": {"bundleId": "com.example.mail", "pid": 600}}, {"hide": 302}, {"terminate": 301}]})");
  ASSERT_TRUE(result) << result.error;
  EXPECT_EQ(result.scenario->desktop.installed[0].pid, 600);
}

TEST(ScenarioLoader, FillsDefaultsAndMapsFieldsOntoTheDesktopDescription) {
  const ScenarioLoadResult result = ScenarioLoader::loadString(withNotes(R"([
      "wake",
      {"click": {"button": "right", "modifiers": ["option", "shift"]}},
      {"window": {"action": "move", "number": 101, "to": [5, 6]}},
      {"print": {"comment": "done"}}])"));
  ASSERT_TRUE(result) << result.error;
  const Scenario& s = *result.scenario;

  ASSERT_EQ(s.desktop.displays.size(), 1u);
  EXPECT_EQ(s.desktop.displays[0].spec.frame, (Rect{{0, 0}, {1440, 900}}));
  EXPECT_EQ(s.desktop.displays[0].spaces, std::vector<SpaceID>{1});
  ASSERT_EQ(s.desktop.applications.size(), 1u);
  const scenario::Window& window = s.desktop.applications[0].windows[0];
  EXPECT_EQ(window.number, 101u);
  EXPECT_EQ(window.spec.subrole, "AXStandardWindow");
  EXPECT_TRUE(window.spec.listedInWindows);
  EXPECT_FALSE(window.spec.spaces) << "no Spaces given: the desktop places the window";

  ASSERT_EQ(s.timeline.size(), 4u);
  EXPECT_EQ(s.timeline[1].path, "timeline[1]");
  ASSERT_TRUE(std::holds_alternative<scenario::SystemEvent>(s.timeline[0].action));
  const auto& click = std::get<scenario::Click>(s.timeline[1].action);
  EXPECT_EQ(click.button, MouseButton::right);
  EXPECT_EQ(click.modifiers, modifier::kOption | modifier::kShift);
  const auto& move = std::get<scenario::WindowChange>(s.timeline[2].action);
  EXPECT_EQ(move.kind, scenario::WindowChange::Kind::move);
  EXPECT_EQ(move.origin, (Point{5, 6}));
  EXPECT_EQ(std::get<scenario::Print>(s.timeline[3].action).comment, "done");
}

}  // namespace
}  // namespace lumora::platform::sim
