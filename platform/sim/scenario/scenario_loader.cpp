/*
 * Turns scenario JSON text into a Scenario, a desktop description followed by a timeline of steps.
 * loadFile reads the file's bytes, and loadString parses them with nlohmann::json under a callback
 * that caps nesting. It then hands the root to a fresh Parser, which reads the desktop first and
 * then each timeline step in order. The Parser keeps a Known record that grows as displays,
 * Spaces, bundles, pids, windows and banners are declared, launched, closed or ended. Each
 * reference is checked against what exists at that point of the timeline, and pids and window
 * numbers are never taken twice. Every problem surfaces as an exception that loadString turns into
 * one message prefixed with the scenario's name.
 */
#include "platform/sim/scenario/scenario_loader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "platform/sim/scenario/json_object_reader.h"
#include "platform/sim/scenario/scenario_names.h"
#include "platform/sim/sim_own_application.h"

namespace lumora::platform::sim {
namespace scenario {
namespace {

// Upper bounds handed to readInteger, each the maximum of its identifier type widened to int64 so
// the range check happens before the cast. Identifiers are read with a lower bound of 1, which
// refuses 0 and negatives; elementNumber alone allows 0 under kMaxWindowNumber.
constexpr std::int64_t kMaxPid = std::numeric_limits<Pid>::max();
constexpr std::int64_t kMaxWindowNumber = std::numeric_limits<WindowNumber>::max();
constexpr std::int64_t kMaxDisplayID = std::numeric_limits<DisplayID>::max();
constexpr std::int64_t kMaxSpaceID = std::numeric_limits<SpaceID>::max();
// Together with kMinInt32, this bounds window layer and level, which are stored as int32 so the
// casts keep the value. It also caps a stageGroup index before that index is compared with the
// group count.
constexpr std::int64_t kMaxInt32 = std::numeric_limits<std::int32_t>::max();
// More cards than any panel shows.
constexpr std::int64_t kMaxCards = 10000;
constexpr std::int64_t kMinInt32 = std::numeric_limits<std::int32_t>::min();
// readValue starts at depth 0 and adds one per array or object level. A value nested 33 levels
// below the top is refused, while 32 levels still pass.
constexpr int kMaxValueDepth = 32;
// Room for values nested kMaxValueDepth deep under the scenario's own structure. Parsing and copying
// the document recurse once per level, so a file nested deeper is refused before it exhausts the stack.
constexpr int kMaxDocumentDepth = 64;

// Window actions; none stands for "create".
using WindowAction = std::optional<WindowChange::Kind>;
// Name table for readEnum on a window step's "action". "create" yields an empty optional, which
// sends readWindowStep down the CreateWindow branch; every other name yields the WindowChange kind
// it applies.
const std::vector<std::pair<std::string, WindowAction>> kWindowActions = {
    {"create", std::nullopt},
    {"close", WindowChange::Kind::close},
    {"move", WindowChange::Kind::move},
    {"resize", WindowChange::Kind::resize},
    {"retitle", WindowChange::Kind::retitle},
    {"minimize", WindowChange::Kind::minimize},
    {"restore", WindowChange::Kind::restore},
    {"enterFullScreen", WindowChange::Kind::enterFullScreen},
    {"exitFullScreen", WindowChange::Kind::exitFullScreen},
    {"space", WindowChange::Kind::space},
    {"focus", WindowChange::Kind::focus},
    {"raise", WindowChange::Kind::raise}};

// Single quotes mark names inside error messages. The text is not escaped, so a name holding a
// quote appears as it is.
std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// The one key of an object that must have exactly one ("expected exactly one step kind, found 2").
std::pair<std::string, const Json*> singleEntry(const Json& json, const std::string& path, const std::string& what) {
  // A non-object is refused before its size is counted. An object with two keys, such as {"click":
  // {}, "drag": {}}, gives "found 2", and an empty object gives "found 0". The returned pointer
  // refers into `json` and stays valid only while `json` lives.
  if (!json.is_object()) fail(path, "expected an object with one " + what);
  if (json.size() != 1) fail(path, "expected exactly one " + what + ", found " + std::to_string(json.size()));
  const auto entry = json.items().begin();
  return {entry.key(), &entry.value()};
}

// Converts any JSON value except null into a Value tree. The recursion depth is checked first so
// that deep input is refused before it recurses further.
Value readValue(const Json& json, const std::string& path, int depth = 0) {
  if (depth > kMaxValueDepth) fail(path, "nested too deeply");
  // Booleans are tested before numbers, so true stays a bool.
  if (json.is_boolean()) return json.get<bool>();
  // Signed and unsigned integers both go through readInteger with the full int64 range, so every
  // integer Value is an int64. This test must come before is_number, which is also true for
  // integers; otherwise 3 would be stored as 3.0.
  if (json.is_number_integer() || json.is_number_unsigned()) {
    return readInteger(json, path, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  }
  // Only floating-point numbers remain at this point, and they become double.
  if (json.is_number()) return json.get<double>();
  if (json.is_string()) return json.get<std::string>();
  if (json.is_array()) {
    Array items;
    for (std::size_t i = 0; i < json.size(); ++i) items.push_back(readValue(json[i], elementPath(path, i), depth + 1));
    return items;
  }
  if (json.is_object()) {
    Dictionary entries;
    // Each entry's path is built from its key, so an error deep inside points at the entry that
    // holds it.
    for (const auto& [key, item] : json.items()) entries[key] = readValue(item, childPath(path, key), depth + 1);
    return entries;
  }
  // Null is the only kind of parsed value left, so null is refused at any depth, including inside
  // arrays and objects.
  fail(path, "null cannot be stored");
}

// Up to about eleven days at once: virtual time counts in nanoseconds.
double readSeconds(const Json& json, const std::string& path) { return readNumberIn(json, path, 0, 1e6); }

// The ranges of a few free numbers, so that a typo cannot make the desktop absurd.
Json::number_float_t readDockSize(const Json& json, const std::string& path) {
  // Dock size is bounded by 0 and 1000, and scale by 1 and 4. readDisplay defaults the scale to
  // 2.0 when "scale" is absent.
  return readNumberIn(json, path, 0, 1000);
}
Json::number_float_t readScale(const Json& json, const std::string& path) { return readNumberIn(json, path, 1, 4); }

// The system processes a desktop starts with, under their fixed pids.
struct SystemProcess {
  Pid pid;
  const char* bundleID;
  const char* name;
  // Pointer to one of Desktop's with* flags. readDesktop reads it as desktop.*process.runs to
  // decide whether this process starts on the desktop.
  bool Desktop::*runs;
};
// When its flag is set, each process's pid is recorded as taken and running under its bundle.
// Scenario applications therefore cannot take these pids, while timeline steps may address them,
// for example to hide the Finder's pid. The Notification Center entry is what
// notificationCenterRuns looks for.
const SystemProcess kSystemProcesses[] = {
    {kDockPid, kBundleDock, "Dock", &Desktop::withDock},
    {kFinderPid, kBundleFinder, "Finder", &Desktop::withFinder},
    {kWindowManagerPid, kBundleWindowManager, "WindowManager", &Desktop::withWindowManager},
    {kNotificationCenterPid, kBundleNotificationCenter, "Notification Center", &Desktop::withNotificationCenter}};

// What the desktop holds so far, as the timeline goes: references are checked against it.
// Identifiers are never used twice: the desktop refuses a pid or window number it gave out before.
struct Known {
  // Display ids declared so far, so that a second declaration of the same id is refused.
  std::set<DisplayID> displays;
  // Every declared Space mapped to its display, which lets readDisplay refuse a currentSpace that
  // belongs to another display.
  std::map<SpaceID, DisplayID> spaces;
  // Bundles from both "installed" and "applications", keyed by id, holding the first declaration's
  // spec. knownBundle and readLaunch look here.
  std::map<std::string, AppSpec> bundles;
  std::map<Pid, std::string> pidNames;       // every pid taken so far → the name it was taken by
  std::map<std::string, Pid> keptPids;       // installed bundle → the pid it keeps for its launch
  // Entries are added by launched and removed when a terminate or relaunch step ends the pid.
  std::map<Pid, std::string> running;        // pid → bundle
  // Pids that were terminated or relaunched, kept only so error messages can say the process quit
  // rather than that it is unknown.
  std::set<Pid> ended;
  std::set<WindowNumber> usedWindowNumbers;  // every window and banner number so far
  // Open windows and their owner pid. Entries leave on a close step and when their owner ends;
  // their numbers stay in usedWindowNumbers.
  std::map<WindowNumber, Pid> windows;
  // Banners shown and not yet dismissed. A dismissBanner step must name one of these.
  std::set<WindowNumber> banners;
  // Number of groups in the most recently read Stage Manager state. It bounds the index of a
  // pointer step's stageGroup target.
  std::size_t stageGroups = 0;

  // Scans the running pids for the Notification Center bundle. This is true for the system
  // process, and also for any launched application declared under that bundle id.
  bool notificationCenterRuns() const {
    return std::any_of(running.begin(), running.end(),
                       [](const auto& entry) { return entry.second == kBundleNotificationCenter; });
  }
};

// Reads one parsed document into a Scenario. known_ is filled during parse and never reset, so
// each document needs a fresh Parser, as loadString creates.
class Parser {
 public:
  // The desktop is read before the timeline because steps refer to the pids, windows, Spaces and
  // bundles the desktop declares.
  Scenario parse(const Json& root) {
    Scenario scenario;
    ObjectReader fields(root, "");
    // A missing "desktop" reads as an empty object, so every default applies, including a single
    // display 1 showing Space 1. Being static, this empty object outlives the call that refers to
    // it.
    static const Json kEmptyObject = Json::object();
    const Json* desktop = fields.optional("desktop");
    scenario.desktop = readDesktop(desktop != nullptr ? *desktop : kEmptyObject, "desktop");
    if (const Json* timeline = fields.optional("timeline")) {
      // Each step keeps its own path, such as the timeline element's path, for messages raised
      // when the step later runs.
      readArray(*timeline, "timeline");
      for (std::size_t i = 0; i < timeline->size(); ++i) {
        const std::string path = elementPath("timeline", i);
        scenario.timeline.push_back(Step{path, readStep((*timeline)[i], path)});
      }
    }
    // Called last, once both expected keys have been looked up.
    fields.finish();
    return scenario;
  }

 private:
  // --- References ---

  // A pid nobody took before, now taken by `app`; a bundle may start under the pid it keeps.
  Pid takePid(const Json& json, const std::string& path, const AppSpec& app) {
    // Taking a pid reads it in the range 1 to kMaxPid, and records it only if no one took it
    // before, apart from the exception below.
    const auto pid = static_cast<Pid>(readInteger(json, path, 1, kMaxPid));
    const auto kept = known_.keptPids.find(app.bundleID);
    // A bundle may start under the pid its installed entry kept. For example, installed
    // {"bundleId": "a", "pid": 500} takes 500 and keeps it for "a"; a later launch of "a" with pid
    // 500 returns here, and launched then drops the reservation. A second launch of "a" with 500
    // is therefore refused.
    if (kept != known_.keptPids.end() && kept->second == pid) return pid;
    if (const auto holder = known_.pidNames.find(pid); holder != known_.pidNames.end()) {
      const std::string taken = "pid " + std::to_string(pid);
      // A pid whose holder quit gets its own message, because pids are never handed out again.
      if (known_.ended.contains(pid)) {
        fail(path, taken + " was taken by " + holder->second + ", which quit (pids are never reused)");
      }
      fail(path, taken + " is already taken by " + holder->second);
    }
    // The app's name is recorded so that later clashes can say who holds the pid.
    known_.pidNames[pid] = app.name;
    return pid;
  }

  // A launch uses up the pid the bundle kept.
  void launched(Pid pid, const std::string& bundleID) {
    // Marks the pid as running and drops the bundle's kept pid, so that pid cannot be used for a
    // second launch of the same bundle.
    known_.running[pid] = bundleID;
    known_.keptPids.erase(bundleID);
  }

  Pid runningPid(const Json& json, const std::string& path) {
    // Accepts only a currently running pid. The desktop's own application's pid is taken but never
    // running, so naming it reads as an unknown application pid.
    const auto pid = static_cast<Pid>(readInteger(json, path, 1, kMaxPid));
    if (known_.running.contains(pid)) return pid;
    if (known_.ended.contains(pid)) fail(path, "application pid " + std::to_string(pid) + " is no longer running");
    fail(path, "unknown application pid " + std::to_string(pid));
  }

  // A new window or banner number. Windows and banners share one numbering, so a banner cannot
  // take a window's number, and the reverse is also true.
  WindowNumber takeWindowNumber(const Json& json, const std::string& path) {
    const auto number = static_cast<WindowNumber>(readInteger(json, path, 1, kMaxWindowNumber));
    const std::string taken = "window number " + std::to_string(number);
    // Every open window and banner number is already in usedWindowNumbers, so this check only
    // gives the sharper message for numbers still in use. The insert below catches numbers that
    // are closed or dismissed.
    if (known_.windows.contains(number) || known_.banners.contains(number)) fail(path, taken + " is already in use");
    if (!known_.usedWindowNumbers.insert(number).second) {
      fail(path, taken + " was used before (window numbers are never reused)");
    }
    return number;
  }

  WindowNumber existingWindow(const Json& json, const std::string& path) {
    // Only open windows count here. Closed windows, windows of ended pids and banners are all
    // refused as unknown.
    const auto number = static_cast<WindowNumber>(readInteger(json, path, 1, kMaxWindowNumber));
    if (!known_.windows.contains(number)) fail(path, "unknown window " + std::to_string(number));
    return number;
  }

  SpaceID knownSpace(const Json& json, const std::string& path) {
    // readInteger's bound keeps the value inside SpaceID, and the Space must have been declared on
    // some display.
    const SpaceID space = readInteger(json, path, 1, kMaxSpaceID);
    if (!known_.spaces.contains(space)) fail(path, "unknown Space " + std::to_string(space));
    return space;
  }

  std::vector<SpaceID> knownSpaces(const Json& json, const std::string& path) {
    // An empty array is accepted and gives no Spaces.
    readArray(json, path);
    std::vector<SpaceID> spaces;
    for (std::size_t i = 0; i < json.size(); ++i) spaces.push_back(knownSpace(json[i], elementPath(path, i)));
    return spaces;
  }

  std::string knownBundle(const Json& json, const std::string& path) {
    // Any bundle declared in "installed" or "applications" counts, whether or not it is running.
    std::string bundleID = readString(json, path);
    if (!known_.bundles.contains(bundleID)) {
      fail(path, "unknown bundle " + inQuotes(bundleID) + " (neither installed nor declared as an application)");
    }
    return bundleID;
  }

  // --- Desktop ---

  Desktop readDesktop(const Json& json, const std::string& path) {
    // The order of the reads below matters: displays and Spaces first, then the system pids,
    // installed bundles and applications with their windows, then Dock items, Stage Manager and
    // faults, each of which refers to what came before.
    ObjectReader fields(json, path);
    Desktop desktop;
    if (const Json* displays = fields.optional("displays")) {
      readArray(*displays, fields.pathOf("displays"));
      if (displays->empty()) fail(fields.pathOf("displays"), "expected at least one display");
      for (std::size_t i = 0; i < displays->size(); ++i) {
        // Only the first display gets `primary`, which requires it to sit at the origin.
        desktop.displays.push_back(readDisplay((*displays)[i], elementPath(fields.pathOf("displays"), i), i == 0));
      }
    } else {
      // Without "displays", the desktop has one default display with id 1 showing Space 1. Known
      // is filled here directly because readDisplay is not called.
      desktop.displays.push_back(Display{DisplaySpec{}, {1}, 1});
      known_.displays.insert(1);
      known_.spaces[1] = 1;
    }
    // Only edge and size are read here; the Dock's items wait until the bundles are known.
    if (const Json* dock = fields.optional("dock")) readDock(*dock, fields.pathOf("dock"), desktop);
    if (const Json* permissions = fields.optional("permissions")) {
      ObjectReader p(*permissions, fields.pathOf("permissions"));
      // Inside a "permissions" object, a missing key means granted. Without the object, Desktop's
      // own defaults stay.
      desktop.accessibility = p.optional("accessibility", true, readBool);
      desktop.screenRecording = p.optional("screenRecording", true, readBool);
      p.finish();
    }
    if (const Json* system = fields.optional("system")) {
      ObjectReader s(*system, fields.pathOf("system"));
      // Inside "system", each process starts unless its key is false. These flags decide which of
      // kSystemProcesses are registered just below.
      desktop.withDock = s.optional("dock", true, readBool);
      desktop.withFinder = s.optional("finder", true, readBool);
      desktop.withWindowManager = s.optional("windowManager", true, readBool);
      desktop.withNotificationCenter = s.optional("notificationCenter", true, readBool);
      s.finish();
    }
    // The desktop's own application's pid is marked as taken but not running. No scenario
    // application can take it, and no step can target it as a running pid.
    known_.pidNames[SimOwnApplication::kProcessIdentifier] = SimOwnApplication::kLocalizedName;
    for (const SystemProcess& process : kSystemProcesses) {
      if (!(desktop.*process.runs)) continue;
      known_.pidNames[process.pid] = process.name;
      known_.running[process.pid] = process.bundleID;
    }
    if (const Json* installed = fields.optional("installed")) {
      // Installed bundles are declared but not launched. An optional pid is taken now and kept for
      // that bundle's first launch.
      forEach(*installed, fields.pathOf("installed"), [&](const Json& item, const std::string& itemPath) {
        ObjectReader bundle(item, itemPath);
        AppSpec app = readBundle(bundle);
        if (bundle.has("pid")) {
          // The lambda captures `app`, which readBundle has already filled, so takePid can record
          // the bundle's name against the pid.
          app.pid = bundle.required("pid", [&](const Json& j, const std::string& p) { return takePid(j, p, app); });
          known_.keptPids[app.bundleID] = *app.pid;
        }
        bundle.finish();
        desktop.installed.push_back(app);
      });
    }
    if (const Json* applications = fields.optional("applications")) {
      forEach(*applications, fields.pathOf("applications"), [&](const Json& item, const std::string& itemPath) {
        // The applications read so far are passed along, so that at most one of them can be
        // active.
        desktop.applications.push_back(readApplication(item, itemPath, desktop.applications));
      });
    }
    // Dock items name bundles, so they are read once every bundle is known.
    if (const Json* dock = fields.optional("dock")) readDockItems(*dock, fields.pathOf("dock"), desktop);
    // Stage Manager groups name windows, so they are read after the applications that open them.
    if (const Json* stageManager = fields.optional("stageManager")) {
      desktop.stageManager = readStageManager(*stageManager, fields.pathOf("stageManager"));
    }
    if (const Json* defaults = fields.optional("userDefaults")) {
      ObjectReader entries(*defaults, fields.pathOf("userDefaults"));
      for (const auto& [key, value] : defaults->items()) {
        // The ObjectReader here supplies the paths; each value may nest, but neither it nor any
        // nested value may be null.
        desktop.userDefaults[key] = readValue(value, entries.pathOf(key));
      }
    }
    if (const Json* faults = fields.optional("faults")) {
      // Faults are read last, because they name running pids and open windows.
      forEach(*faults, fields.pathOf("faults"), [&](const Json& item, const std::string& itemPath) {
        desktop.faults.push_back(readFault(item, itemPath));
      });
    }
    fields.finish();
    return desktop;
  }

  template <class Fn>
  static void forEach(const Json& json, const std::string& path, Fn fn) {
    readArray(json, path);
    for (std::size_t i = 0; i < json.size(); ++i) fn(json[i], elementPath(path, i));
  }

  Display readDisplay(const Json& json, const std::string& path, bool primary) {
    ObjectReader fields(json, path);
    Display display;
    // The display id is read in the range 1 to kMaxDisplayID and must be unique across all
    // displays.
    display.spec.id = static_cast<DisplayID>(
        fields.required("id", [](const Json& j, const std::string& p) { return readInteger(j, p, 1, kMaxDisplayID); }));
    if (!known_.displays.insert(display.spec.id).second) {
      fail(fields.pathOf("id"), "display " + std::to_string(display.spec.id) + " is declared twice");
    }
    display.spec.frame = fields.required("frame", readRect);
    // The first display listed is taken as the primary one and must sit at (0, 0). Later displays
    // may sit anywhere.
    if (primary && (display.spec.frame.origin != Point{0, 0})) {
      fail(fields.pathOf("frame"), "the first display is the primary one and sits at (0, 0)");
    }
    if (display.spec.frame.isEmpty()) fail(fields.pathOf("frame"), "a display cannot be empty");
    display.spec.backingScaleFactor = fields.optional("scale", 2.0, readScale);
    // Each Space id must be new across all displays and is tied to this display. An empty array
    // passes the loop and is refused just after it.
    forEach(fields.required("spaces"), fields.pathOf("spaces"), [&](const Json& item, const std::string& itemPath) {
      const SpaceID space = readInteger(item, itemPath, 1, kMaxSpaceID);
      if (known_.spaces.contains(space)) fail(itemPath, "Space " + std::to_string(space) + " is declared twice");
      known_.spaces[space] = display.spec.id;
      display.spaces.push_back(space);
    });
    if (display.spaces.empty()) fail(fields.pathOf("spaces"), "expected at least one Space");
    // Without "currentSpace", a display shows its first Space.
    display.currentSpace = display.spaces.front();
    if (fields.has("currentSpace")) {
      // The Space named here must be one of this display's own Spaces. With display 1 holding [1,
      // 2] and display 2 holding [3, 4], display 2 naming 1 is refused as belonging to another
      // display. Display 1 naming 3 is refused as an unknown Space, because display 2 has not been
      // read yet.
      display.currentSpace = fields.required("currentSpace", [&](const Json& j, const std::string& p) {
        const SpaceID space = knownSpace(j, p);
        if (known_.spaces.at(space) != display.spec.id) {
          fail(p, "Space " + std::to_string(space) + " belongs to another display");
        }
        return space;
      });
    }
    fields.finish();
    return display;
  }

  void readDock(const Json& json, const std::string& path, Desktop& desktop) {
    ObjectReader fields(json, path);
    desktop.dock.edge = fields.optional("edge", DockEdge::bottom, [](const Json& j, const std::string& p) {
      return readEnum(j, p, "Dock edge", dockEdgeNames());
    });
    // A missing size keeps whatever the Desktop starts with.
    desktop.dock.size = fields.optional("size", desktop.dock.size, readDockSize);
    fields.optional("items");  // read with the bundles known, in readDockItems
    fields.finish();
  }

  void readDockItems(const Json& json, const std::string& path, Desktop& desktop) {
    // Only the "items" key is needed here; the rest of the Dock object was already checked by
    // readDock.
    const Json* items = json.contains("items") ? &json["items"] : nullptr;
    if (items == nullptr) return;
    forEach(*items, childPath(path, "items"), [&](const Json& item, const std::string& itemPath) {
      ObjectReader fields(item, itemPath);
      DockItemSpec spec;
      // Exactly one of the three keys selects the item's kind. {"app": ..., "file": ...} counts 2
      // and is refused, and so is an item with none of them.
      const int kinds = int(fields.has("app")) + int(fields.has("folder")) + int(fields.has("file"));
      if (kinds != 1) fail(itemPath, "expected exactly one of app, folder or file");
      if (fields.has("app")) {
        spec.kind = DockItemSpec::Kind::application;
        // An application item must name a declared bundle.
        spec.bundleID =
            fields.required("app", [this](const Json& j, const std::string& p) { return knownBundle(j, p); });
      } else {
        const bool folder = fields.has("folder");
        spec.kind = folder ? DockItemSpec::Kind::folder : DockItemSpec::Kind::file;
        // For folders and files, the value of the kind key is the item's title, and "url" is
        // required beside it.
        spec.title = fields.required(folder ? "folder" : "file", readString);
        spec.url = fields.required("url", readString);
      }
      fields.finish();
      desktop.dockItems.push_back(spec);
    });
  }

  // Shared by installed entries and applications. It reads the bundle's identity and declares it
  // in Known, leaving other keys for the caller.
  AppSpec readBundle(ObjectReader& fields) {
    AppSpec app;
    app.bundleID = fields.required("bundleId", readString);
    if (app.bundleID.empty()) fail(fields.pathOf("bundleId"), "a bundle identifier cannot be empty");
    app.name = fields.required("name", readString);
    app.bundleURL = fields.optional("bundleURL", std::string(), readString);
    app.policy = fields.optional("policy", ActivationPolicy::regular, [](const Json& j, const std::string& p) {
      return readEnum(j, p, "policy", policyNames());
    });
    // The same bundle id may be declared again under the same name, for example installed and then
    // listed as an application. Known keeps the first spec. A different name for the same id is
    // refused.
    const auto [it, added] = known_.bundles.emplace(app.bundleID, app);
    if (!added && it->second.name != app.name) {
      fail(fields.pathOf("bundleId"),
           "bundle " + inQuotes(app.bundleID) + " is already declared as " + inQuotes(it->second.name));
    }
    return app;
  }

  Application readApplication(const Json& json, const std::string& path, const std::vector<Application>& earlier) {
    ObjectReader fields(json, path);
    Application application;
    // The bundle is read before the pid, because takePid needs the bundle to check a kept pid and
    // record its name.
    application.app = readBundle(fields);
    application.pid = fields.required(
        "pid", [&](const Json& j, const std::string& p) { return takePid(j, p, application.app); });
    application.app.finishedLaunching = fields.optional("finishedLaunching", true, readBool);
    application.active = fields.optional("active", false, readBool);
    application.hidden = fields.optional("hidden", false, readBool);
    // At most one application may be active. A second active application is refused with the first
    // one's pid, and an active application cannot also be hidden.
    if (application.active) {
      for (const Application& other : earlier) {
        if (other.active)
          fail(fields.pathOf("active"), "application " + std::to_string(other.pid) + " is already active");
      }
      if (application.hidden) fail(fields.pathOf("hidden"), "an active application cannot be hidden");
    }
    if (const Json* badge = fields.optional("badge")) application.badge = readString(*badge, fields.pathOf("badge"));
    // Registering the pid as running also uses up any pid the bundle kept.
    launched(application.pid, application.app.bundleID);
    if (const Json* windows = fields.optional("windows")) {
      forEach(*windows, fields.pathOf("windows"), [&](const Json& item, const std::string& itemPath) {
        ObjectReader window(item, itemPath);
        // readWindow leaves finishing to its caller, because a create step reads the same keys
        // from an object that also holds "action" and "pid".
        application.windows.push_back(readWindow(window, application.pid));
        window.finish();
      });
    }
    fields.finish();
    return application;
  }

  // The window fields of a desktop window or of a "create" step; registers the window.
  Window readWindow(ObjectReader& fields, Pid owner) {
    Window window;
    // The window number is always new.
    window.number =
        fields.required("number", [this](const Json& j, const std::string& p) { return takeWindowNumber(j, p); });
    WindowSpec& spec = window.spec;
    spec.title = fields.optional("title", std::string(), readString);
    // Keys that are absent keep WindowSpec's own defaults, except those given an explicit default
    // here.
    spec.frame = fields.optional("frame", spec.frame, readRect);
    // Layer and level are read within int32 range, so the casts keep the value.
    spec.layer =
        static_cast<std::int32_t>(fields.optional("layer", std::int64_t{0}, [](const Json& j, const std::string& p) {
          return readInteger(j, p, kMinInt32, kMaxInt32);
        }));
    spec.alpha =
        fields.optional("alpha", 1.0, [](const Json& j, const std::string& p) { return readNumberIn(j, p, 0, 1); });
    spec.level =
        static_cast<std::int32_t>(fields.optional("level", std::int64_t{0}, [](const Json& j, const std::string& p) {
          return readInteger(j, p, kMinInt32, kMaxInt32);
        }));
    if (const Json* spaces = fields.optional("spaces")) spec.spaces = knownSpaces(*spaces, fields.pathOf("spaces"));
    spec.minimized = fields.optional("minimized", false, readBool);
    spec.fullScreen = fields.optional("fullScreen", false, readBool);
    if (const Json* subrole = fields.optional("subrole")) {
      // An explicit null clears the subrole. A string sets it, and a missing key leaves the
      // default.
      spec.subrole = subrole->is_null() ? std::nullopt : std::optional(readString(*subrole, fields.pathOf("subrole")));
    }
    if (const Json* buttons = fields.optional("buttons")) readButtons(*buttons, fields.pathOf("buttons"), spec);
    // The inverse of "bruteForceOnly": a window marked true is not listed.
    spec.listedInWindows = !fields.optional("bruteForceOnly", false, readBool);
    spec.ghost = fields.optional("ghost", false, readBool);
    if (const Json* number = fields.optional("elementNumber")) {
      // Unlike window numbers, an element number may be 0.
      spec.elementNumber =
          static_cast<std::uint64_t>(readInteger(*number, fields.pathOf("elementNumber"), 0, kMaxWindowNumber));
    }
    spec.becomesMain = fields.optional("main", true, readBool);
    // The window is registered under its owner only once every field has been read.
    known_.windows[window.number] = owner;
    return window;
  }

  static void readButtons(const Json& json, const std::string& path, WindowSpec& spec) {
    // A "buttons" list replaces the defaults: all three buttons are cleared, then each listed
    // button is set. For example, ["close", "zoom"] leaves minimize off, [] leaves no buttons, and
    // a repeated name changes nothing.
    spec.hasCloseButton = spec.hasMinimizeButton = spec.hasZoomButton = false;
    static const std::vector<std::pair<std::string, int>> kNames = {{"close", 0}, {"minimize", 1}, {"zoom", 2}};
    forEach(json, path, [&](const Json& item, const std::string& itemPath) {
      switch (readEnum(item, itemPath, "button", kNames)) {
        case 0:
          spec.hasCloseButton = true;
          break;
        case 1:
          spec.hasMinimizeButton = true;
          break;
        // readEnum only yields values from kNames, so the default case stands for zoom (2).
        default:
          spec.hasZoomButton = true;
          break;
      }
    });
  }

  // Used for the desktop's Stage Manager and for each stageManager step, and each time the whole
  // state is read anew.
  StageManager readStageManager(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    StageManager stageManager;
    stageManager.enabled = fields.optional("enabled", false, readBool);
    stageManager.stripStays = fields.optional("stripStays", false, readBool);
    // stripStays is only allowed with Stage Manager off; true together with enabled is refused.
    if (stageManager.enabled && stageManager.stripStays) {
      fail(fields.pathOf("stripStays"), "the strip stays only while Stage Manager is off (enabled false)");
    }
    if (const Json* groups = fields.optional("groups")) {
      forEach(*groups, fields.pathOf("groups"), [&](const Json& group, const std::string& groupPath) {
        std::vector<WindowNumber> windows;
        forEach(group, groupPath, [&](const Json& item, const std::string& itemPath) {
          // Each group lists windows open at this point of the timeline, and no group may be
          // empty.
          windows.push_back(existingWindow(item, itemPath));
        });
        if (windows.empty()) fail(groupPath, "a group holds at least one window");
        stageManager.groups.push_back(windows);
      });
    }
    // The group count is replaced, never added to, so a later pointer step's stageGroup index is
    // checked against the latest state. Leaving out "groups" sets it to 0.
    known_.stageGroups = stageManager.groups.size();
    fields.finish();
    return stageManager;
  }

  // --- Faults ---

  Fault readFault(const Json& json, const std::string& path) {
    // The name is checked against this list before dispatch, so the final else below only ever
    // handles loginItem.
    static const std::vector<std::string> kFaults = {
        "hang",    "unhang",           "quitAfterCalls", "destroyWindowAfterReads", "privateCall", "observerCreation",
        "capture", "shareableContent", "globalMonitors",          "loginItem"};
    const auto [kind, value] = singleEntry(json, path, "fault");
    if (std::find(kFaults.begin(), kFaults.end(), kind) == kFaults.end()) {
      fail(path, "unknown fault " + inQuotes(kind) + " (expected " + listOfNames(kFaults) + ")");
    }
    // Every fault kind's value is an object read under the path of its kind.
    ObjectReader fields(*value, childPath(path, kind));
    // Pids must be running and windows open when the fault is read. Counts range from 0 to
    // INT_MAX.
    const auto pid = [this](const Json& j, const std::string& p) { return runningPid(j, p); };
    const auto window = [this](const Json& j, const std::string& p) { return existingWindow(j, p); };
    const auto count = [](const Json& j, const std::string& p) {
      return static_cast<int>(readInteger(j, p, 0, std::numeric_limits<int>::max()));
    };
    Fault fault;
    if (kind == "hang") {
      // Without "for", forSeconds stays empty. A given duration is read like an advance step, up
      // to 1e6 seconds.
      Hang hang{fields.required("pid", pid), std::nullopt};
      if (const Json* seconds = fields.optional("for")) hang.forSeconds = readSeconds(*seconds, fields.pathOf("for"));
      fault = hang;
    } else if (kind == "unhang") {
      fault = Unhang{fields.required("pid", pid)};
    } else if (kind == "quitAfterCalls") {
      fault = QuitAfterCalls{fields.required("pid", pid), fields.required("calls", count)};
    } else if (kind == "destroyWindowAfterReads") {
      fault = DestroyWindowAfterReads{fields.required("window", window), fields.required("reads", count)};
    } else if (kind == "privateCall") {
      fault = PrivateCallSwitch{fields.required("call",
                                                [](const Json& j, const std::string& p) {
                                                  return readEnum(j, p, "private call", privateCallNames());
                                                }),
                                fields.optional("missing", true, readBool)};
    } else if (kind == "observerCreation") {
      ObserverCreationSwitch observers;
      // "pid" is optional here, and "fails" defaults to true.
      if (fields.has("pid")) observers.pid = fields.required("pid", pid);
      observers.fails = fields.optional("fails", true, readBool);
      fault = observers;
    } else if (kind == "capture") {
      CaptureSwitch capture;
      // A capture fault may name a pid, a window or neither, but not both.
      if (fields.has("pid") && fields.has("window")) fail(fields.path(), "expected pid or window, not both");
      if (fields.has("pid")) capture.pid = fields.required("pid", pid);
      if (fields.has("window")) capture.window = fields.required("window", window);
      capture.fault = fields.required("fault", [](const Json& j, const std::string& p) {
        return readEnum(j, p, "capture fault", captureFaultNames());
      });
      fault = capture;
    } else if (kind == "shareableContent") {
      fault = ShareableContentSwitch{fields.required("fault",
                                                     [](const Json& j, const std::string& p) {
                                                       return readEnum(j, p, "shareable-content fault",
                                                                       shareableContentFaultNames());
                                                     }),
                                     fields.optional("delay", 0.0, readSeconds)};
    } else if (kind == "globalMonitors") {
      fault = GlobalMonitorsSwitch{fields.optional("refused", true, readBool)};
    } else {
      fault = readLoginItemSwitch(fields);
    }
    fields.finish();
    return fault;
  }

  static LoginItemSwitch readLoginItemSwitch(ObjectReader& fields) {
    static const NameTable<SimLoginItems::Call> kCalls = {{"register", SimLoginItems::Call::registerItem},
                                                          {"unregister", SimLoginItems::Call::unregisterItem}};
    LoginItemSwitch loginItem;
    loginItem.call = fields.required(
        "call", [](const Json& j, const std::string& p) { return readEnum(j, p, "login-item call", kCalls); });
    // "fails" must be present. Null leaves the failure unset, while a string sets it and must not
    // be empty, so "fails": "" is refused.
    const Json& failure = fields.required("fails");
    if (!failure.is_null()) {
      loginItem.failure = readString(failure, fields.pathOf("fails"));
      if (loginItem.failure->empty()) fail(fields.pathOf("fails"), "expected the failure's text, or null");
    }
    return loginItem;
  }

  // --- Timeline ---

  using StepReader = StepAction (Parser::*)(const Json&, const std::string&);

  StepAction readStep(const Json& json, const std::string& path) {
    // Each step kind maps to the member that reads it; the table is searched in order for the
    // kind's name.
    static const std::vector<std::pair<std::string, StepReader>> kKinds = {
        {"advance", &Parser::readAdvance},
        {"pointer", &Parser::readPointer},
        {"click", &Parser::readClick},
        {"drag", &Parser::readDrag},
        {"scroll", &Parser::readScroll},
        {"swipe", &Parser::readSwipe},
        {"launch", &Parser::readLaunch},
        {"activate", &Parser::readApplicationChange<ApplicationChange::Kind::activate>},
        {"hide", &Parser::readApplicationChange<ApplicationChange::Kind::hide>},
        {"unhide", &Parser::readApplicationChange<ApplicationChange::Kind::unhide>},
        {"terminate", &Parser::readApplicationChange<ApplicationChange::Kind::terminate>},
        {"relaunch", &Parser::readApplicationChange<ApplicationChange::Kind::relaunch>},
        {"activationPolicy", &Parser::readActivationPolicy},
        {"window", &Parser::readWindowStep},
        {"switchSpace", &Parser::readSwitchSpace},
        {"appearance", &Parser::readAppearance},
        {"sleep", &Parser::readSystemEvent<SystemEvent::Kind::sleep>},
        {"wake", &Parser::readSystemEvent<SystemEvent::Kind::wake>},
        {"lock", &Parser::readSystemEvent<SystemEvent::Kind::lock>},
        {"unlock", &Parser::readSystemEvent<SystemEvent::Kind::unlock>},
        {"screensaverStart", &Parser::readSystemEvent<SystemEvent::Kind::screensaverStart>},
        {"screensaverStop", &Parser::readSystemEvent<SystemEvent::Kind::screensaverStop>},
        {"permission", &Parser::readPermission},
        {"badge", &Parser::readBadge},
        {"showBanner", &Parser::readShowBanner},
        {"dismissBanner", &Parser::readDismissBanner},
        {"fault", &Parser::readFaultStep},
        {"stageManager", &Parser::readStageManagerStep},
        {"setDefault", &Parser::readSetDefault},
        {"removeDefault", &Parser::readRemoveDefault},
        {"print", &Parser::readPrint},
        {"tracking", &Parser::readTracking},
        {"badgePolling", &Parser::readBadgePolling},
        {"clickStatusItem", &Parser::readNoArgumentClientStep<StatusItemClick>},
        {"chooseMenuItem", &Parser::readTitledClientStep<ChooseMenuItem>},
        {"pressButton", &Parser::readTitledClientStep<PressButton>},
        {"closeWindow", &Parser::readTitledClientStep<CloseOwnWindow>},
        {"quit", &Parser::readNoArgumentClientStep<QuitApplication>},
        {"pointerToCard", &Parser::readCardClientStep<PointerToCard>},
        {"clickCard", &Parser::readCardClientStep<ClickCard>},
        {"clickCardButton", &Parser::readClickCardButton},
        {"screenshot", &Parser::readScreenshot},
        {"overlay", &Parser::readOverlay},
        {"setting", &Parser::readChangeSetting}};

    // A bare name is the kind with no arguments.
    static const Json kNoArguments = Json::object();
    // A bare string names the kind and reads as an empty object. For example, "sleep" equals
    // {"sleep": {}}, and "click" reads as a left click with no modifiers.
    std::string kind;
    const Json* value = &kNoArguments;
    if (json.is_string()) {
      kind = json.get<std::string>();
    } else if (json.is_object()) {
      std::tie(kind, value) = singleEntry(json, path, "step kind");
    } else {
      fail(path, "expected a step: an object with one key (its kind) or the name of a step kind");
    }
    for (const auto& [name, reader] : kKinds) {
      // The reader receives the step's value and a path under the kind's name.
      if (name == kind) return (this->*reader)(*value, childPath(path, kind));
    }
    fail(path, "unknown step kind " + inQuotes(kind));
  }

  // The step advances by 0 to 1e6 seconds.
  StepAction readAdvance(const Json& json, const std::string& path) { return Advance{readSeconds(json, path)}; }

  StepAction readPointer(const Json& json, const std::string& path) {
    // A pointer target is one key: a point, a Dock item's bundle, an open window, or a Stage
    // Manager group index.
    const auto [target, value] = singleEntry(json, path, "pointer target (to, dockItem, window or stageGroup)");
    const std::string targetPath = childPath(path, target);
    if (target == "to") return MovePointer{readPoint(*value, targetPath)};
    if (target == "dockItem") return MovePointer{DockItemTarget{knownBundle(*value, targetPath)}};
    if (target == "window") return MovePointer{WindowTarget{existingWindow(*value, targetPath)}};
    if (target == "stageGroup") {
      // The index is 0-based and must be below the current group count. With two groups, 1 is
      // accepted, and 2 is refused with "(there are 2)".
      const auto index = static_cast<std::size_t>(readInteger(*value, targetPath, 0, kMaxInt32));
      if (index >= known_.stageGroups) {
        fail(targetPath, "no Stage Manager group " + std::to_string(index) + " (there are " +
                             std::to_string(known_.stageGroups) + ")");
      }
      return MovePointer{StageGroupTarget{index}};
    }
    fail(path, "unknown pointer target " + inQuotes(target) + " (expected to, dockItem, window or stageGroup)");
  }

  StepAction readClick(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    Click click;
    click.button = fields.optional("button", MouseButton::left, [](const Json& j, const std::string& p) {
      return readEnum(j, p, "button", buttonNames());
    });
    if (const Json* modifiers = fields.optional("modifiers")) {
      forEach(*modifiers, fields.pathOf("modifiers"), [&](const Json& item, const std::string& itemPath) {
        // Modifiers are combined with bitwise or, so repeating one has no further effect.
        click.modifiers |= readEnum(item, itemPath, "modifier", modifierNames());
      });
    }
    fields.finish();
    return click;
  }

  StepAction readDrag(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    Drag drag;
    drag.from = fields.required("from", readPoint);
    drag.to = fields.required("to", readPoint);
    fields.finish();
    return drag;
  }

  StepAction readScroll(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    // One phase reader serves both phase and momentumPhase. The deltas default to 0, precise
    // defaults to true, and both phases default to none.
    const auto phase = [](const Json& j, const std::string& p) { return readEnum(j, p, "phase", scrollPhaseNames()); };
    Scroll scroll;
    scroll.input.deltaX = fields.optional("deltaX", 0.0, readNumber);
    scroll.input.deltaY = fields.optional("deltaY", 0.0, readNumber);
    scroll.input.precise = fields.optional("precise", true, readBool);
    scroll.input.phase = fields.optional("phase", ScrollPhase::none, phase);
    scroll.input.momentumPhase = fields.optional("momentumPhase", ScrollPhase::none, phase);
    fields.finish();
    return scroll;
  }

  StepAction readSwipe(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    Swipe swipe;
    swipe.deltaY = fields.required("deltaY", readNumber);
    // The number of events is between 1 and 100, 3 by default.
    swipe.events = static_cast<int>(fields.optional(
        "events", std::int64_t{3}, [](const Json& j, const std::string& p) { return readInteger(j, p, 1, 100); }));
    fields.finish();
    return swipe;
  }

  StepAction readLaunch(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    Launch launch;
    launch.bundleID =
        fields.required("bundleId", [this](const Json& j, const std::string& p) { return knownBundle(j, p); });
    launch.pid = fields.required(
        "pid", [&](const Json& j, const std::string& p) { return takePid(j, p, known_.bundles.at(launch.bundleID)); });
    launch.notificationsLost = fields.optional("notificationsLost", false, readBool);
    fields.finish();
    // The launch is registered only after the whole step has been read.
    launched(launch.pid, launch.bundleID);
    return launch;
  }

  template <ApplicationChange::Kind kind>
  StepAction readApplicationChange(const Json& json, const std::string& path) {
    // The pid must be running when the step is read.
    const Pid pid = runningPid(json, path);
    // A relaunched process runs on under a pid the desktop hands out: later steps cannot name it.
    if constexpr (kind == ApplicationChange::Kind::terminate || kind == ApplicationChange::Kind::relaunch) {
      // A terminate or relaunch ends the pid and drops its windows from Known. Later steps naming
      // that pid or those windows are refused, and the window numbers stay used.
      known_.running.erase(pid);
      known_.ended.insert(pid);
      std::erase_if(known_.windows, [pid](const auto& entry) { return entry.second == pid; });
    }
    return ApplicationChange{kind, pid};
  }

  StepAction readActivationPolicy(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    ActivationPolicyChange change;
    change.pid = fields.required("pid", [this](const Json& j, const std::string& p) { return runningPid(j, p); });
    change.policy = fields.required(
        "policy", [](const Json& j, const std::string& p) { return readEnum(j, p, "policy", policyNames()); });
    fields.finish();
    return change;
  }

  StepAction readWindowStep(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    // The action decides which further keys the step reads.
    const WindowAction action = fields.required(
        "action", [](const Json& j, const std::string& p) { return readEnum(j, p, "window action", kWindowActions); });
    if (!action) {
      CreateWindow create;
      create.pid = fields.required("pid", [this](const Json& j, const std::string& p) { return runningPid(j, p); });
      // A create step reads the window keys from the same object as "action" and "pid", and the
      // window belongs to a running pid.
      create.window = readWindow(fields, create.pid);
      fields.finish();
      return create;
    }
    WindowChange change;
    change.kind = *action;
    change.window =
        fields.required("number", [this](const Json& j, const std::string& p) { return existingWindow(j, p); });
    switch (change.kind) {
      case WindowChange::Kind::move:
        change.origin = fields.required("to", readPoint);
        break;
      case WindowChange::Kind::resize:
        change.size = fields.required("size", readSize);
        break;
      case WindowChange::Kind::retitle:
        change.title = fields.required("title", readString);
        break;
      case WindowChange::Kind::space:
        change.spaces =
            fields.required("spaces", [this](const Json& j, const std::string& p) { return knownSpaces(j, p); });
        break;
      case WindowChange::Kind::close:
        // A closed window leaves Known, so later steps naming it are refused, and its number is
        // never taken again.
        known_.windows.erase(change.window);
        break;
      default:
        break;
    }
    fields.finish();
    return change;
  }

  // The step takes a Space declared on any display.
  StepAction readSwitchSpace(const Json& json, const std::string& path) { return SwitchSpace{knownSpace(json, path)}; }

  StepAction readAppearance(const Json& json, const std::string& path) {
    static const NameTable<Appearance> kAppearances = {{"light", Appearance::light}, {"dark", Appearance::dark}};
    return AppearanceChange{readEnum(json, path, "appearance", kAppearances)};
  }

  template <SystemEvent::Kind kind>
  StepAction readSystemEvent(const Json& json, const std::string& path) {
    // Only an empty object is accepted, which is also what a bare name yields. Both "sleep" and
    // {"sleep": {}} pass.
    if (!json.is_object() || !json.empty()) fail(path, "takes no arguments");
    return SystemEvent{kind};
  }

  StepAction readPermission(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    PermissionChange change;
    // A permission left out stays unset, and at least one of the two must be given.
    if (const Json* granted = fields.optional("accessibility")) {
      change.accessibility = readBool(*granted, fields.pathOf("accessibility"));
    }
    if (const Json* granted = fields.optional("screenRecording")) {
      change.screenRecording = readBool(*granted, fields.pathOf("screenRecording"));
    }
    fields.finish();
    if (!change.accessibility && !change.screenRecording) fail(path, "expected accessibility or screenRecording");
    return change;
  }

  StepAction readBadge(const Json& json, const std::string& path) {
    ObjectReader fields(json, path);
    BadgeChange change;
    change.bundleID =
        fields.required("bundleId", [this](const Json& j, const std::string& p) { return knownBundle(j, p); });
    // "label" must be present, and null leaves the label unset.
    const Json& label = fields.required("label");
    if (!label.is_null()) change.label = readString(label, fields.pathOf("label"));
    fields.finish();
    return change;
  }

  StepAction readShowBanner(const Json& json, const std::string& path) {
    // A Notification Center must be running at this point of the timeline. A desktop with
    // system.notificationCenter false and no launched bundle of that id refuses banners.
    if (!known_.notificationCenterRuns()) fail(path, "the desktop has no Notification Center");
    ObjectReader fields(json, path);
    ShowBanner banner;
    banner.number =
        fields.required("number", [this](const Json& j, const std::string& p) { return takeWindowNumber(j, p); });
    banner.title = fields.required("title", readString);
    fields.finish();
    // The banner is recorded so that dismissBanner can check it; its number stays used after
    // dismissal.
    known_.banners.insert(banner.number);
    return banner;
  }

  StepAction readDismissBanner(const Json& json, const std::string& path) {
    const auto number = static_cast<WindowNumber>(readInteger(json, path, 1, kMaxWindowNumber));
    // Removing the banner both checks and records it. A count of 0 means the number was never
    // shown or was already dismissed.
    if (known_.banners.erase(number) == 0) fail(path, "unknown banner " + std::to_string(number));
    return DismissBanner{number};
  }

  StepAction readFaultStep(const Json& json, const std::string& path) { return FaultChange{readFault(json, path)}; }

  StepAction readStageManagerStep(const Json& json, const std::string& path) {
    return StageManagerChange{readStageManager(json, path)};
  }

  static std::string readKey(const Json& json, const std::string& path) {
    // Used by setDefault, setting and removeDefault, and the key may not be empty.
    std::string key = readString(json, path);
    if (key.empty()) fail(path, "a key cannot be empty");
    return key;
  }

  // {"key", "value"} with a value that is not null (`whyNotNull` says why).
  std::pair<std::string, Value> readKeyAndValue(const Json& json, const std::string& path, const std::string& whyNotNull) {
    // The value is required, and a null value at the top level gets the caller's message. A null
    // nested inside it is refused by readValue.
    ObjectReader fields(json, path);
    std::string key = fields.required("key", readKey);
    const Json& value = fields.required("value");
    if (value.is_null()) fail(fields.pathOf("value"), whyNotNull);
    Value read = readValue(value, fields.pathOf("value"));
    fields.finish();
    return {std::move(key), std::move(read)};
  }

  StepAction readSetDefault(const Json& json, const std::string& path) {
    auto [key, value] = readKeyAndValue(json, path, "null cannot be stored (removeDefault removes a key)");
    return DefaultsChange{std::move(key), std::move(value)};
  }

  StepAction readChangeSetting(const Json& json, const std::string& path) {
    auto [key, value] = readKeyAndValue(json, path, "a setting cannot be null");
    return ClientStep{ChangeSetting{std::move(key), std::move(value)}};
  }

  StepAction readRemoveDefault(const Json& json, const std::string& path) {
    // A removal is just the key as a string. The empty value marks the step as a removal.
    return DefaultsChange{readKey(json, path), std::nullopt};
  }

  StepAction readPrint(const Json& json, const std::string& path) {
    // The object form carries a comment. The string form is matched against printNames, plus
    // "engine" and "app", which print from the client instead.
    if (json.is_object()) {
      ObjectReader fields(json, path);
      Print print{Print::What::comment, fields.required("comment", readString)};
      fields.finish();
      return print;
    }
    // Built once, on the first string print step read.
    static const NameTable<StepAction> kPrints = [] {
      NameTable<StepAction> prints;
      for (const auto& [name, what] : printNames()) prints.emplace_back(name, Print{what, {}});
      prints.emplace_back("engine", ClientStep{PrintEngine{}});
      prints.emplace_back("app", ClientStep{PrintApplication{}});
      return prints;
    }();
    // A value that is neither an object nor a string gets the full list of accepted names.
    if (!json.is_string()) {
      std::vector<std::string> names;
      for (const auto& entry : kPrints) names.push_back(entry.first);
      fail(path, "expected " + listOfNames(names) + ", or {\"comment\": text}");
    }
    return readEnum(json, path, "print", kPrints);
  }

  // --- Client steps ---

  // `true`, or the bare name of the step.
  template <class Step>
  StepAction readNoArgumentClientStep(const Json& json, const std::string& path) {
    // Accepts the bare name, which reads as an empty object, or true. For example, {"quit": false}
    // or {"quit": 1} gives "expected true".
    const bool bareName = json.is_object() && json.empty();
    if (!bareName && !(json.is_boolean() && json.get<bool>())) fail(path, "expected true");
    return ClientStep{Step{}};
  }

  template <class Step>
  StepAction readTitledClientStep(const Json& json, const std::string& path) {
    // The title may not be empty.
    std::string title = readString(json, path);
    if (title.empty()) fail(path, "expected a title, not an empty text");
    return ClientStep{Step{std::move(title)}};
  }

  template <class Step>
  StepAction readCardClientStep(const Json& json, const std::string& path) {
    // Card numbers are read from 1 to kMaxCards.
    return ClientStep{Step{static_cast<int>(readInteger(json, path, 1, kMaxCards))}};
  }

  StepAction readClickCardButton(const Json& json, const std::string& path) {
    ObjectReader reader(json, path);
    ClickCardButton step;
    step.card = reader.required("card", [](const Json& j, const std::string& p) {
      return static_cast<int>(readInteger(j, p, 1, kMaxCards));
    });
    step.button = reader.required("button", [](const Json& j, const std::string& p) {
      return readEnum(j, p, "card button", cardButtonNames());
    });
    reader.finish();
    return ClientStep{step};
  }

  StepAction readTracking(const Json& json, const std::string& path) {
    // "start" turns tracking on and "stop" turns it off.
    static const NameTable<bool> kSwitch = {{"start", true}, {"stop", false}};
    return ClientStep{SetTracking{readEnum(json, path, "tracking switch", kSwitch)}};
  }

  StepAction readBadgePolling(const Json& json, const std::string& path) {
    return ClientStep{SetBadgePolling{readBool(json, path)}};
  }

  // The file name comes from a scenario file, so it may only name a PNG file inside the player's
  // output folder.
  // `true` / `false` switch the view on screen; an object brings a new view with its placement.
  StepAction readOverlay(const Json& json, const std::string& path) {
    OverlayChange change;
    // A boolean only switches the current view, and no other field is read.
    if (json.is_boolean()) {
      change.switchOnly = true;
      change.enabled = json.get<bool>();
      return ClientStep{change};
    }
    ObjectReader fields(json, path);
    // Keys left out keep OverlayChange's defaults, except visibility, which defaults to always.
    if (const Json* anchor = fields.optional("anchor")) readOverlayAnchor(*anchor, fields.pathOf("anchor"), change);
    change.visibility = fields.optional("visibility", OverlayChange::Visibility::always,
                                        [](const Json& j, const std::string& p) {
                                          return readEnum(j, p, "overlay visibility", overlayVisibilityNames());
                                        });
    change.text = fields.optional("text", change.text, readString);
    fields.finish();
    return ClientStep{change};
  }

  // "center", or one entry naming the anchor with its values.
  static void readOverlayAnchor(const Json& json, const std::string& path, OverlayChange& change) {
    using A = OverlayChange::Anchor;
    // A bare string must be "center", because the other anchors need values.
    if (json.is_string()) {
      change.anchor = readEnum(json, path, "overlay anchor", overlayAnchorNames());
      if (change.anchor != A::center) fail(path, "the anchor " + inQuotes(json.get<std::string>()) + " needs its values");
      return;
    }
    const auto [kind, value] = singleEntry(json, path, "overlay anchor (aboveCenter, origin, aligned, frame or center)");
    const std::string valuePath = childPath(path, kind);
    // The key is checked through the same name table, under the anchor's path.
    change.anchor = readEnum(Json(kind), path, "overlay anchor", overlayAnchorNames());
    switch (change.anchor) {
      case A::aboveCenter:
        // aboveCenter takes a single number as its offset.
        change.offset = readNumber(*value, valuePath);
        break;
      case A::origin:
        change.origin = readPoint(*value, valuePath);
        break;
      case A::aligned: {
        // aligned takes an object whose alignments default to center and whose padding defaults to
        // 0.
        ObjectReader fields(*value, valuePath);
        change.horizontal = fields.optional("horizontal", OverlayChange::Horizontal::center,
                                            [](const Json& j, const std::string& p) {
                                              return readEnum(j, p, "horizontal alignment", overlayHorizontalNames());
                                            });
        change.vertical = fields.optional("vertical", OverlayChange::Vertical::center,
                                          [](const Json& j, const std::string& p) {
                                            return readEnum(j, p, "vertical alignment", overlayVerticalNames());
                                          });
        change.padding = fields.optional("padding", 0.0, readNumber);
        fields.finish();
        break;
      }
      case A::frame:
        change.frame = readRect(*value, valuePath);
        break;
      // The value under "center" is not read.
      case A::center:
        break;
    }
  }

  // A bare file name pictures the whole desktop; {"file", "of": "panel"} the preview panel with a
  // margin, at twice the size.
  StepAction readScreenshot(const Json& json, const std::string& path) {
    // A bare string is the file name, with the subject Screenshot starts with.
    if (!json.is_object()) return ClientStep{Screenshot{screenshotFile(json, path)}};
    ObjectReader reader(json, path);
    std::string file = reader.required("file", [this](const Json& j, const std::string& p) { return screenshotFile(j, p); });
    static const NameTable<Screenshot::Subject> kSubjects = {{"desktop", Screenshot::Subject::desktop},
                                                             {"panel", Screenshot::Subject::panel}};
    const auto subject = reader.optional("of", Screenshot::Subject::desktop, [](const Json& j, const std::string& p) {
      return readEnum(j, p, "screenshot subject", kSubjects);
    });
    reader.finish();
    return ClientStep{Screenshot{std::move(file), subject}};
  }

  std::string screenshotFile(const Json& json, const std::string& path) {
    const std::string file = readString(json, path);
    const std::filesystem::path name(file);
    // Absolute paths are refused.
    if (name.is_absolute()) fail(path, "expected a relative path, not " + inQuotes(file));
    // Bytes below 0x20 are refused anywhere in the name.
    if (std::any_of(file.begin(), file.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      fail(path, "a file name cannot hold control characters");
    }
    // A ".." anywhere is refused, so "shots/../../x.png" fails even though it starts inside. The
    // extension test that follows compares exactly, so "shot.PNG" is refused.
    for (const std::filesystem::path& component : name) {
      if (component == "..") fail(path, "a '..' component would leave the output folder: " + inQuotes(file));
    }
    // ".png" alone names a hidden file without an extension.
    if (name.extension() != ".png") fail(path, "expected a file name ending in .png, not " + inQuotes(file));
    return file;
  }

  // Grows as the desktop and then each step is read; every reference check consults it.
  Known known_;
};

// 1-based line and column of the character at `offset`.
std::pair<std::size_t, std::size_t> lineAndColumn(const std::string& text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, offset - lineStart + 1};
}

// nlohmann's description without its own prefix and position.
std::string syntaxProblem(const std::string& what) {
  const auto column = what.find("column ");
  const auto colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace
}  // namespace scenario

ScenarioLoadResult ScenarioLoader::loadFile(const std::string& path) {
  // Binary mode keeps every byte as it is, so parse error offsets match the text passed on.
  std::ifstream file(path, std::ios::binary);
  if (!file) return {std::nullopt, path + ": cannot open the file"};
  std::ostringstream text;
  text << file.rdbuf();
  // Only a hard read error counts here; the file's path becomes the name used in messages.
  if (file.bad()) return {std::nullopt, path + ": cannot read the file"};
  return loadString(text.str(), path);
}

ScenarioLoadResult ScenarioLoader::loadString(const std::string& text, const std::string& name) {
  using scenario::Json;
  // Called by the parser at each event. Opening an object or array at depth 64 or more throws a
  // FieldError with no path, before the nesting goes deeper. Returning true keeps every value.
  const auto limitNesting = [](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= scenario::kMaxDocumentDepth) {
      throw scenario::FieldError{"", "the document nests deeper than " + std::to_string(scenario::kMaxDocumentDepth) +
                                         " levels"};
    }
    return true;
  };
  try {
    const Json root = Json::parse(text, limitNesting);
    // A fresh Parser for each document, so Known starts empty.
    return {scenario::Parser().parse(root), {}};
  } catch (const Json::parse_error& e) {
    // nlohmann reports a 1-based byte position, so byte 5 becomes offset 4 and the character at
    // that offset is the one reported. Byte 0 stays 0.
    const std::size_t offset = e.byte == 0 ? 0 : e.byte - 1;
    const auto [line, column] = scenario::lineAndColumn(text, offset);
    return {std::nullopt, name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                              scenario::syntaxProblem(e.what())};
  } catch (const scenario::FieldError& e) {
    // A field error without a path, such as the nesting limit, gives just the name and the
    // message.
    return {std::nullopt, name + ": " + (e.path.empty() ? "" : e.path + ": ") + e.message};
  } catch (const std::exception& e) {
    // Any other standard exception becomes a message after the name, with no path.
    return {std::nullopt, name + ": " + e.what()};
  }
}

}  // namespace lumora::platform::sim
