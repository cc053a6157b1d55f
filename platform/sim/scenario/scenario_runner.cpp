/*
 * Plays a scenario's timeline against a simulated desktop built from the scenario and writes an
 * account of it through the output callback. The constructor builds and populates the desktop,
 * lets the runtime settle, then subscribes to the workspace and distributed notification centers;
 * the destructor undoes both subscriptions. `runNextStep` hands each step to a fresh `StepPlayer`,
 * which resolves, describes and applies it, and then files the step as applied, skipped or
 * refused. After every step except an `Advance` or a skipped one, the runtime runs until idle.
 * Step lines carry a time stamp, while notifications, accessibility deliveries and snapshot output
 * appear indented beneath the step that caused them.
 */
#include "platform/sim/scenario/scenario_runner.h"

#include "platform/notified_application.h"
#include "platform/sim/scenario/scenario_desktop.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/sim/peripherals/sim_application_preferences.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/peripherals/sim_login_items.h"
#include "platform/sim/peripherals/sim_user_defaults.h"
#include "platform/sim/scenario/scenario_names.h"
#include "platform/sim/scenario/scenario_snapshot.h"
#include "platform/sim/sim_element.h"
#include "platform/sim/sim_own_application.h"

namespace lumora::platform::sim {
namespace {

using namespace scenario;

// A step that no longer applies to the desktop as it is now.
struct Skipped {
  // Appended after "<path> skipped: " in the account.
  std::string reason;
};

// The longest single move of a drag, in points.
constexpr double kDragStep = 8;

std::string secondsText(double s) { return formatNumber(s) + "s"; }
std::string quoted(const std::string& text) { return "\"" + text + "\""; }
std::string point(Point p) { return "(" + formatNumber(p.x) + ", " + formatNumber(p.y) + ")"; }

// The line of a client step, written before the client plays it.
struct ClientStepLine {
  // There is one overload per client-step alternative; `std::visit` will not compile if an
  // alternative lacks one.
  std::string operator()(const StatusItemClick&) const { return "click the status item"; }
  std::string operator()(const ChooseMenuItem& s) const { return "choose menu item " + quoted(s.title); }
  std::string operator()(const PressButton& s) const { return "press button " + quoted(s.title); }
  std::string operator()(const CloseOwnWindow& s) const { return "close own window " + quoted(s.title); }
  std::string operator()(const QuitApplication&) const { return "quit the application"; }
  std::string operator()(const PointerToCard& s) const { return "pointer onto card " + std::to_string(s.card); }
  std::string operator()(const ClickCard& s) const { return "click card " + std::to_string(s.card); }
  std::string operator()(const ClickCardButton& s) const {
    return "click the " + nameOf(cardButtonNames(), s.button) + " button of card " + std::to_string(s.card);
  }
  std::string operator()(const Screenshot& s) const {
    return (s.subject == Screenshot::Subject::panel ? "screenshot of the panel " : "screenshot ") + s.file;
  }
  // The print steps for the application and the engine write only the single word of what they
  // print.
  std::string operator()(const PrintApplication&) const { return "app"; }
  std::string operator()(const ChangeSetting& s) const { return "setting " + s.key + " to " + describeValue(s.value); }
  std::string operator()(const OverlayChange& s) const {
    if (s.switchOnly) return std::string("overlay switch ") + (s.enabled ? "on" : "off");
    return "overlay view appears: " + nameOf(overlayAnchorNames(), s.anchor) + ", " +
           nameOf(overlayVisibilityNames(), s.visibility) + ", " + quoted(s.text);
  }
  std::string operator()(const SetTracking& s) const { return s.on ? "start tracking" : "stop tracking"; }
  std::string operator()(const SetBadgePolling& s) const {
    return s.on ? "start badge polling" : "stop badge polling";
  }
  std::string operator()(const PrintEngine&) const { return "engine"; }
};

}  // namespace

// Plays one step: first resolves what it names against the desktop as it is now (throwing
// `Skipped` when something is gone), then writes its line, then makes the change. A client step
// goes to the client, whose refusal is kept in `refusal()`. The runner lets the runtime go idle
// afterwards.
class ScenarioRunner::StepPlayer {
 public:
  // `desktop_` is bound from the runner's owned desktop, so a player may only be made after
  // `build()`.
  explicit StepPlayer(ScenarioRunner& runner) : r_(runner), desktop_(*runner.desktop_) {}

  // Why the client refused its step; none for every other step.
  const std::optional<std::string>& refusal() const { return refusal_; }

  void operator()(const Advance& step) {
    // The line is said before advancing, so its time stamp is the start of the wait.
    r_.say("advance " + secondsText(step.seconds));
    r_.runtime_.advanceBy(runtime::seconds(step.seconds));
  }

  void operator()(const MovePointer& step) {
    // `resolve` may throw `Skipped` before anything is said, so a skipped move writes no "pointer
    // to" line.
    const auto [target, text] = std::visit([this](const auto& t) { return resolve(t); }, step.target);
    r_.say("pointer to " + text);
    // The primary display's height lets the event simulator turn top-left scenario coordinates
    // into its own.
    desktop_.eventsSim().movePointerTopLeft(target, primaryHeight());
  }

  void operator()(const Click& step) {
    const std::string button = nameOf(buttonNames(), step.button);
    // With no modifiers the symbol string is empty, and the line then has no trailing space.
    const std::string mods = platform::modifierSymbols(step.modifiers);
    r_.say("click " + button + (mods.empty() ? "" : " " + mods));
    desktop_.eventsSim().click(step.button, step.modifiers);
  }

  // Each move settles before the next, as a hand's moves are seconds apart for the computer: a
  // window dragged along is under the pointer again for the next move.
  void operator()(const Drag& step) {
    r_.say("drag from " + point(step.from) + " to " + point(step.to));
    SimEvents& events = desktop_.eventsSim();
    const double height = primaryHeight();
    // Runs one input and then drains the runtime, so whatever the input set off finishes before
    // the next input.
    const auto settled = [this](auto&& input) {
      input();
      r_.runtime_.runUntilIdle();
    };
    settled([&] { events.movePointerTopLeft(step.from, height); });
    settled([&] { events.mouseDown(MouseButton::left); });
    const double distance = std::hypot(step.to.x - step.from.x, step.to.y - step.from.y);
    // Example: from (0, 0) to (30, 40) the distance is 50, and 50 / 8 = 6.25 rounds up to 7 moves
    // of about 7.1 points each. A zero-length drag still makes one move, onto the start point. The
    // last move uses f = 1, so it lands exactly on `to`.
    const int moves = std::max(1, static_cast<int>(std::ceil(distance / kDragStep)));
    for (int i = 1; i <= moves; ++i) {
      const double f = static_cast<double>(i) / moves;
      const Point at{step.from.x + (step.to.x - step.from.x) * f, step.from.y + (step.to.y - step.from.y) * f};
      settled([&] { events.movePointerTopLeft(at, height); });
    }
    settled([&] { events.mouseUp(MouseButton::left); });
  }

  void operator()(const Scroll& step) {
    const ScrollInput& in = step.input;
    std::string text = "scroll dx=" + formatNumber(in.deltaX) + " dy=" + formatNumber(in.deltaY) +
                       (in.precise ? " precise" : " wheel") + " phase=" + nameOf(scrollPhaseNames(), in.phase);
    // The momentum phase is written only when it is set, keeping plain scrolls to one short line.
    if (in.momentumPhase != ScrollPhase::none) text += " momentum=" + nameOf(scrollPhaseNames(), in.momentumPhase);
    r_.say(text);
    desktop_.eventsSim().scroll(in);
  }

  void operator()(const Swipe& step) {
    r_.say("swipe dy=" + formatNumber(step.deltaY) + " in " + std::to_string(step.events) + " events");
    SimEvents& events = desktop_.eventsSim();
    events.scroll(trackpad(0, ScrollPhase::began));
    // Each of the `events` changed-phase scrolls carries an equal share, so they sum to `deltaY`;
    // for example, 90 over 3 events gives three scrolls of 30. With zero events the loop never
    // runs, so no division happens. Unlike a drag, the runtime is not drained between these
    // scrolls.
    for (int i = 0; i < step.events; ++i) events.scroll(trackpad(step.deltaY / step.events, ScrollPhase::changed));
    events.scroll(trackpad(0, ScrollPhase::ended));
  }

  void operator()(const Launch& step) {
    // `at` throws `std::out_of_range` for a bundle ID the scenario never listed, and `runNextStep`
    // does not catch that. The spec is copied, so setting the pid leaves `bundles_` unchanged.
    AppSpec app = r_.bundles_.at(step.bundleID);
    app.pid = step.pid;
    const std::string line = "launch " + app.name + " (" + app.bundleID + ") as pid " + std::to_string(step.pid);
    if (step.notificationsLost) {
      r_.say(line + ", its workspace notifications lost");
      desktop_.launchUnannounced(app);
    } else {
      r_.say(line);
      desktop_.launch(app);
    }
  }

  void operator()(const ApplicationChange& step) {
    const Pid pid = requireRunning(step.pid);
    // The array is indexed by `Kind`, so its order must follow the enumerators, and a new kind
    // needs a verb added here.
    static const char* const kVerbs[] = {"activate", "hide", "unhide", "terminate", "relaunch"};
    // `requireRunning` has already thrown `Skipped` for a missing or terminated process, so the
    // name shown is that of a live one.
    r_.say(std::string(kVerbs[static_cast<int>(step.kind)]) + " " + r_.applicationName(pid));
    switch (step.kind) {
      case ApplicationChange::Kind::activate:
        desktop_.activate(pid);
        break;
      case ApplicationChange::Kind::hide:
        desktop_.hide(pid);
        break;
      case ApplicationChange::Kind::unhide:
        desktop_.unhide(pid);
        break;
      case ApplicationChange::Kind::terminate:
        desktop_.terminate(pid);
        break;
      case ApplicationChange::Kind::relaunch:
        // The process number that `relaunch` returns is written on its own indented line.
        r_.say("  relaunched as " + std::to_string(desktop_.relaunch(pid)));
        break;
    }
  }

  void operator()(const ActivationPolicyChange& step) {
    const Pid pid = requireRunning(step.pid);
    r_.say("activation policy of " + r_.applicationName(pid) + " set to " + nameOf(policyNames(), step.policy));
    desktop_.setActivationPolicy(pid, step.policy);
  }

  void operator()(const CreateWindow& step) {
    const Pid owner = requireRunning(step.pid);
    r_.say("open window " + std::to_string(step.window.number) + " (" + step.window.spec.title + ") of " +
           r_.applicationName(owner));
    scenario::openWindow(*r_.desktop_, owner, step.window);
  }

  void operator()(const WindowChange& step) {
    using Kind = WindowChange::Kind;
    const WindowNumber number = requireWindow(step.window);
    // The name is taken before the change, so a close or retitle line shows the title the window
    // had until now.
    const std::string name = windowName(number);
    switch (step.kind) {
      case Kind::close:
        r_.say("close " + name);
        desktop_.closeWindow(number);
        break;
      case Kind::move:
        r_.say("move " + name + " to " + point(step.origin));
        // A move keeps the window's current size, and a resize below keeps its current origin;
        // `window(number)` cannot be null here because `requireWindow` passed.
        desktop_.setWindowFrame(number, {step.origin, desktop_.window(number)->spec.frame.size});
        break;
      case Kind::resize:
        r_.say("resize " + name + " to " + formatNumber(step.size.width) + " × " + formatNumber(step.size.height));
        desktop_.setWindowFrame(number, {desktop_.window(number)->spec.frame.origin, step.size});
        break;
      case Kind::retitle:
        r_.say("retitle " + name + " to \"" + step.title + "\"");
        desktop_.setWindowTitle(number, step.title);
        break;
      case Kind::minimize:
      case Kind::restore:
        r_.say((step.kind == Kind::minimize ? "minimize " : "restore ") + name);
        desktop_.setWindowMinimized(number, step.kind == Kind::minimize);
        break;
      case Kind::enterFullScreen:
      case Kind::exitFullScreen:
        r_.say((step.kind == Kind::enterFullScreen ? "enter full screen: " : "exit full screen: ") + name);
        desktop_.setWindowFullScreen(number, step.kind == Kind::enterFullScreen);
        break;
      case Kind::space: {
        std::string list;
        // Joins the space IDs with ", "; the word is "Space" for one ID and "Spaces" otherwise.
        for (SpaceID space : step.spaces) list += (list.empty() ? "" : ", ") + std::to_string(space);
        r_.say("move " + name + " to " + (step.spaces.size() == 1 ? "Space " : "Spaces ") + list);
        desktop_.setWindowSpaces(number, step.spaces);
        break;
      }
      case Kind::focus:
        r_.say("focus " + name);
        desktop_.focusWindow(number);
        break;
      case Kind::raise:
        r_.say("raise " + name);
        desktop_.raiseWindow(number);
        break;
    }
  }

  void operator()(const AppearanceChange& step) {
    r_.say(std::string("the desktop turns ") + (step.appearance == Appearance::dark ? "dark" : "light"));
    desktop_.ownApplicationSim().setEffectiveAppearance(step.appearance);
  }

  void operator()(const SwitchSpace& step) {
    // Switches the first display whose spaces include the step's space. If no display has it, the
    // step is skipped instead.
    for (const DisplaySpec& display : desktop_.displays()) {
      const auto spaces = desktop_.spaces(display.id);
      if (std::find(spaces.begin(), spaces.end(), step.space) == spaces.end()) continue;
      r_.say("switch display " + std::to_string(display.id) + " to Space " + std::to_string(step.space));
      desktop_.switchSpace(display.id, step.space);
      return;
    }
    throw Skipped{"Space " + std::to_string(step.space) + " no longer exists"};
  }

  void operator()(const SystemEvent& step) {
    using Kind = SystemEvent::Kind;
    switch (step.kind) {
      case Kind::sleep:
        r_.say("sleep");
        desktop_.sleep();
        break;
      case Kind::wake:
        r_.say("wake");
        desktop_.wake();
        break;
      case Kind::lock:
        r_.say("lock the screen");
        desktop_.lockScreen();
        break;
      case Kind::unlock:
        r_.say("unlock the screen");
        desktop_.unlockScreen();
        break;
      case Kind::screensaverStart:
        r_.say("start the screensaver");
        desktop_.startScreensaver();
        break;
      case Kind::screensaverStop:
        r_.say("stop the screensaver");
        desktop_.stopScreensaver();
        break;
    }
  }

  void operator()(const PermissionChange& step) {
    std::string text;
    // Only the permissions the step sets are written and changed. With neither set, the line reads
    // "permission: " and nothing changes.
    if (step.accessibility) text = std::string("accessibility ") + (*step.accessibility ? "granted" : "revoked");
    if (step.screenRecording) {
      text += (text.empty() ? "" : ", ") + std::string("screen recording ") +
              (*step.screenRecording ? "granted" : "revoked");
    }
    r_.say("permission: " + text);
    if (step.accessibility) desktop_.setAccessibilityTrusted(*step.accessibility);
    if (step.screenRecording) desktop_.setScreenRecordingGranted(*step.screenRecording);
  }

  void operator()(const BadgeChange& step) {
    const std::string name = r_.bundles_.at(step.bundleID).name;
    r_.say("badge of " + name + (step.label ? " set to \"" + *step.label + "\"" : " cleared"));
    desktop_.setDockBadge(step.bundleID, step.label);
  }

  void operator()(const ShowBanner& step) {
    r_.say("show banner " + std::to_string(step.number) + " \"" + step.title + "\"");
    desktop_.showBanner(step.title, step.number);
  }

  void operator()(const DismissBanner& step) {
    // A banner is looked up as a window, so a banner already gone skips the step.
    const WindowNumber banner = requireWindow(step.number);
    r_.say("dismiss banner " + std::to_string(step.number));
    desktop_.dismissBanner(banner);
  }

  void operator()(const FaultChange& step) {
    r_.say("fault: " + std::visit([this](const auto& f) { return describe(f); }, step.fault));
    // The fault is applied with the current runtime time, which the desktop can use to time a
    // fault that lasts a number of seconds.
    scenario::applyFault(*r_.desktop_, step.fault, r_.runtime_.now());
  }

  void operator()(const StageManagerChange& step) {
    const StageManager& stage = step.stageManager;
    const std::string groups = std::to_string(stage.groups.size()) + " group(s)";
    // Three cases: Stage Manager on, off with its strip kept, or off; the group count is written
    // only for the first two.
    r_.say(stage.enabled      ? "Stage Manager on with " + groups
           : stage.stripStays ? "Stage Manager off, its strip stays with " + groups
                              : "Stage Manager off");
    scenario::applyStageManager(*r_.desktop_, stage);
  }

  void operator()(const DefaultsChange& step) {
    UserDefaults& defaults = desktop_.userDefaultsSim();
    if (step.value) {
      r_.say("set default " + step.key + " to " + describeValue(*step.value));
      defaults.set(step.key, *step.value);
    } else {
      r_.say("remove default " + step.key);
      defaults.remove(step.key);
    }
  }

  void operator()(const ClientStep& step) {
    r_.say(std::visit(ClientStepLine{}, step));
    // The handler returns the client's refusal, or none when it played the step. With no handler,
    // every client step is refused with `kNoClient`.
    refusal_ = r_.onClientStep ? r_.onClientStep(step) : std::optional<std::string>(kNoClient);
  }

  void operator()(const Print& step) {
    // A comment step writes only "# " and its text. Every other kind writes its word and then the
    // snapshot lines, indented.
    if (step.what == Print::What::comment) {
      r_.say("# " + step.comment);
      return;
    }
    r_.say(nameOf(printNames(), step.what));
    for (const std::string& line : snapshotLines(desktop_, step.what)) r_.respond(line);
  }

 private:
  // --- Fault descriptions ---
  std::string describe(const Hang& f) {
    return "hang " + r_.applicationName(f.pid) +
           (f.forSeconds ? " for " + secondsText(*f.forSeconds) : " until unhung");
  }
  std::string describe(const Unhang& f) { return "unhang " + r_.applicationName(f.pid); }
  std::string describe(const QuitAfterCalls& f) {
    return r_.applicationName(f.pid) + " quits after " + std::to_string(f.calls) + " more accessibility call(s)";
  }
  std::string describe(const DestroyWindowAfterReads& f) {
    return windowName(f.window) + " is destroyed after " + std::to_string(f.reads) + " more read(s)";
  }
  std::string describe(const PrivateCallSwitch& f) {
    return "private call " + nameOf(privateCallNames(), f.call) + (f.missing ? " missing" : " available again");
  }
  std::string describe(const ObserverCreationSwitch& f) {
    return std::string("observer creation ") + (f.fails ? "fails" : "works again") + " for " +
           (f.pid ? r_.applicationName(*f.pid) : "every process");
  }
  std::string describe(const CaptureSwitch& f) {
    // A window target is named first, then a process, and "every window" only when the fault names
    // neither.
    const std::string what = f.window ? windowName(*f.window) : f.pid ? r_.applicationName(*f.pid) : "every window";
    return "captures of " + what + ": " + nameOf(captureFaultNames(), f.fault);
  }
  std::string describe(const ShareableContentSwitch& f) {
    return "shareable content: " + nameOf(shareableContentFaultNames(), f.fault) +
           (f.fault == ShareableContentFault::delay ? " " + secondsText(f.delaySeconds) : "");
  }
  std::string describe(const GlobalMonitorsSwitch& f) {
    return std::string("global event monitors ") + (f.refused ? "refused" : "allowed");
  }
  std::string describe(const LoginItemSwitch& f) {
    const bool registration = f.call == SimLoginItems::Call::registerItem;
    return std::string("login-item ") + (registration ? "registration" : "unregistration") +
           (f.failure ? " fails with " + quoted(*f.failure) : " works again");
  }

  // --- Pointer targets, in top-left coordinates ---
  std::pair<Point, std::string> resolve(const Point& p) { return {p, point(p)}; }
  std::pair<Point, std::string> resolve(const DockItemTarget& t) {
    // A missing Dock item skips the step; otherwise the pointer goes to the item's centre.
    const auto frame = desktop_.dockItemFrame(t.bundleID);
    if (!frame) throw Skipped{"the Dock shows no item for " + t.bundleID};
    const Point centre{frame->midX(), frame->midY()};
    return {centre, "the Dock item of " + r_.bundles_.at(t.bundleID).name + " " + point(centre)};
  }
  std::pair<Point, std::string> resolve(const WindowTarget& t) {
    // `requireWindow` throws before the window is dereferenced, so a closed window skips the step
    // rather than reading null.
    const Rect frame = desktop_.window(requireWindow(t.window))->spec.frame;
    const Point centre{frame.midX(), frame.midY()};
    return {centre, windowName(t.window) + " " + point(centre)};
  }
  std::pair<Point, std::string> resolve(const StageGroupTarget& t) {
    // The frame comes from the group's index alone, not from the desktop's state, so this target
    // is never skipped.
    const Rect frame = SimDesktop::stageButtonFrame(t.index);
    const Point centre{frame.midX(), frame.midY()};
    return {centre, "Stage Manager group " + std::to_string(t.index) + " " + point(centre)};
  }

  static ScrollInput trackpad(double deltaY, ScrollPhase phase) {
    // Every other field keeps its `ScrollInput` default; only the vertical delta and phase are
    // set.
    ScrollInput input;
    input.deltaY = deltaY;
    input.phase = phase;
    return input;
  }

  // Requires at least one display; the first listed display is taken as primary.
  double primaryHeight() { return desktop_.displays().front().frame.size.height; }

  // --- What the step names, as the desktop has it now ---
  Pid requireRunning(Pid pid) {
    const auto process = desktop_.process(pid);
    // A process the desktop still records but marks terminated counts as gone, the same as an
    // unknown pid.
    if (!process || process->terminated) throw Skipped{"application " + std::to_string(pid) + " is no longer running"};
    return pid;
  }
  WindowNumber requireWindow(WindowNumber number) {
    if (!desktop_.window(number)) throw Skipped{"window " + std::to_string(number) + " no longer exists"};
    return number;
  }
  std::string windowName(WindowNumber number) {
    // Goes through `requireWindow`, so naming a gone window skips the step, even in a fault
    // description.
    return "window " + std::to_string(number) + " (" + desktop_.window(requireWindow(number))->spec.title + ")";
  }

  ScenarioRunner& r_;
  SimDesktop& desktop_;
  // Only a client step sets this. Each step gets a new player, so it starts empty every time.
  std::optional<std::string> refusal_;
};

ScenarioRunner::ScenarioRunner(Scenario scenario, Output output)
    : scenario_(std::move(scenario)), output_(std::move(output)) {
  // `build()` must come first, because the observers subscribe to centers of the desktop it
  // creates. Notifications posted during set-up are therefore never reported.
  build();
  observeNotifications();
}

ScenarioRunner::~ScenarioRunner() {
  // The delivery observer and the notification closures capture `this`, so both are removed before
  // the runner goes.
  desktop_->setAccessibilityDeliveryObserver({});
  for (const auto& [center, token] : observers_) center->removeObserver(token);
}

bool ScenarioRunner::run() {
  // Every step is played inside `runNextStep`, so the loop needs no body.
  while (runNextStep()) {
  }
  output_(totalsLine());
  // Skipped steps do not fail a run; only refused ones do.
  return !anyRefused();
}

std::string ScenarioRunner::totalsLine() const {
  // Uses "step" for exactly one played step and "steps" otherwise.
  return "played " + std::to_string(totals_.played()) + (totals_.played() == 1 ? " step: " : " steps: ") +
         std::to_string(totals_.applied) + " applied, " + std::to_string(totals_.skipped) + " skipped, " +
         std::to_string(totals_.refused) + " refused";
}

bool ScenarioRunner::runNextStep() {
  if (next_ >= scenario_.timeline.size()) return false;
  // `next_` advances before the step plays, so a step that throws is never played again.
  const std::size_t index = next_++;
  const Step& step = scenario_.timeline[index];
  // The hooks receive the step's index in the timeline together with the step.
  if (onBeforeStep) onBeforeStep(index, step);
  StepPlayer player(*this);
  std::optional<std::string> refusal;
  bool skipped = false;
  try {
    std::visit(player, step.action);
    refusal = player.refusal();
  } catch (const Skipped& notApplying) {
    skipped = true;
    say(step.path + " skipped: " + notApplying.reason);
  } catch (const std::invalid_argument& refused) {
    // The desktop refused a change it cannot make now; it changed nothing.
    refusal = refused.what();
  }
  if (refusal) respond(step.path + " refused: " + *refusal);
  // The expression picks which counter to increase: skipped wins, then refused, else applied. A
  // client refusal and a desktop refusal both count as refused.
  ++(skipped ? totals_.skipped : refusal ? totals_.refused : totals_.applied);
  // An `Advance` has already moved the runtime, and a skipped step changed nothing, so neither
  // needs draining.
  if (!skipped && !std::holds_alternative<Advance>(step.action)) runtime_.runUntilIdle();
  if (onAfterStep) onAfterStep(index, step);
  return true;
}

void ScenarioRunner::build() {
  const scenario::Desktop& d = scenario_.desktop;
  desktop_ = std::make_unique<SimDesktop>(scenario::desktopOptions(d));
  platformScope_ = std::make_unique<ScopedPlatform>(*desktop_);
  // Accessibility deliveries are reported as they happen, through `reportAccessibility`.
  desktop_->setAccessibilityDeliveryObserver(
      [this](Pid pid, const Element& element, const std::string& notification) {
        reportAccessibility(pid, element, notification);
      });

  for (const AppSpec& app : d.installed) bundles_[app.bundleID] = app;
  // Running applications come second, so their spec replaces an installed one with the same bundle
  // ID.
  for (const Application& application : d.applications) bundles_[application.app.bundleID] = application.app;
  scenario::populate(*desktop_, d, runtime_.now());
  // The desktop settles before the first step, so the first step's account is not mixed with
  // set-up.
  runtime_.runUntilIdle();
}

// Workspace and distributed notifications are reported as they are posted, under the step that
// caused them.
void ScenarioRunner::observeNotifications() {
  const auto watch = [this](NotificationCenter& center, const std::string& label) {
    // `label` is copied into the closure because the closure outlives this call.
    auto token = center.addObserver("", nullptr, [this, label](const Notification& n) {
      std::string line = label + ": " + n.name;
      // The process is named only when the notification carries an application.
      if (const auto app = applicationOf(n)) line += " " + applicationName(app->processIdentifier());
      respond(line);
    });
    // The center and token are kept so the destructor can unsubscribe each observer.
    observers_.emplace_back(&center, token);
  };
  watch(desktop_->workspace().notificationCenter(), "workspace");
  watch(desktop_->distributedCenter(), "distributed");
}

void ScenarioRunner::reportAccessibility(Pid pid, const Element& element, const std::string& notification) {
  std::string subject = applicationName(pid);
  const ElementKey* key = keyOf(element);
  // `keyOf` may return null, and non-window elements are named by their application alone. A
  // window element with no matching window stays "a window of" its application.
  if (key != nullptr && key->kind == ElementKind::window) {
    subject = "a window of " + subject;
    for (const WindowState& window : desktop_->windows()) {
      if (window.owner == pid && window.spec.elementNumber == key->id) {
        subject = "window " + std::to_string(window.number) + " (" + window.spec.title + ") of " + applicationName(pid);
        break;
      }
    }
  }
  respond("accessibility: " + notification + " " + subject);
}

std::string ScenarioRunner::applicationName(Pid pid) {
  const auto process = desktop_->process(pid);
  // An unknown pid still shows its number, for example "? (42)".
  return (process ? process->app.name : std::string("?")) + " (" + std::to_string(pid) + ")";
}

void ScenarioRunner::say(const std::string& text) {
  char stamp[32];
  // The time is written with three decimals, so 1.5 seconds becomes "t=1.500s "; `snprintf`
  // truncates anything beyond the 32-byte buffer.
  std::snprintf(stamp, sizeof stamp, "t=%.3fs ", runtime::toSeconds(runtime_.now()));
  output_(stamp + text);
}

// The two-space indent marks a line as belonging to the step above it.
void ScenarioRunner::respond(const std::string& text) { output_("  " + text); }

}  // namespace lumora::platform::sim
