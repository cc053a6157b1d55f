/*
 * Plays a scenario file against the simulated desktop with the real application running inside it.
 * playScenario loads the file and routes diagnostics, Qt messages and engine log lines through the
 * runner so each is stamped. It builds the simulated window factory, status menu, offline updater
 * and delegate, then passes each client step to ApplicationSteps. Engine steps go to the engine
 * step player. The rest become pointer moves and clicks on the simulated desktop, or direct calls
 * where no click applies. After the last step the application is ended if it still runs, and the
 * exit status tells whether any step was refused.
 */
#include "app/lumora/scenario_player.h"

#include <QAbstractButton>
#include <QWidget>
#include <variant>

#include "app/diagnostics/diagnostic_output.h"
#include "app/lumora/app_snapshot.h"
#include "app/lumora/desktop_screenshot.h"
#include "app/lumora/overlay_steps.h"
#include "app/lumora/process_updates.h"
#include "app/preview/preview_panel_controller.h"
#include "app/preview/views/window_control_buttons.h"
#include "app/preview/views/window_thumbnail_card.h"
#include "app/qt/qt_messages.h"
#include "app/qt/sim_own_window.h"
#include "app/qt/sim_status_menu.h"
#include "app/settings/app_settings.h"
#include "app/shell/lifecycle/app_delegate.h"
#include "engine/facade/vitrail.h"
#include "engine/logging/logger.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/scenario/scenario_loader.h"
#include "platform/sim/scenario/scenario_runner.h"
#include "platform/sim/sim_own_application.h"
#include "tools/engine_steps/engine_step_player.h"

namespace lumora::app {
namespace {

namespace sc = platform::sim::scenario;
using platform::sim::ScenarioRunner;

// Plays the application's own steps with real input where a person would use the mouse: the
// pointer goes to the status item, the button, the close button or the card, and clicks there, so
// the click travels the desktop's routing to the application's window like any other.
class ApplicationSteps {
 public:
  using Output = std::function<void(const std::string&)>;

  ApplicationSteps(ScenarioRunner& runner, AppDelegate& delegate, SimOwnWindowFactory& windows,
                   vitrail::steps::EngineStepPlayer& engineSteps, std::filesystem::path outputFolder, Output out)
      : runner_(runner),
        delegate_(delegate),
        windows_(windows),
        engineSteps_(engineSteps),
        outputFolder_(std::move(outputFolder)),
        out_(std::move(out)) {}

  // A returned string is the reason the step was refused; nullopt means it played. Engine steps
  // still play after the application quits, application steps do not.
  std::optional<std::string> play(const sc::ClientStep& step) {
    if (vitrail::steps::EngineStepPlayer::plays(step)) return engineSteps_.play(step);
    if (delegate_.isTerminated()) return "the application has quit";
    return std::visit([this](const auto& s) { return playStep(s); }, step);
  }

  // What a step shows once its effects have run.
  void afterStep() {
    // Only a status item click sets the flag, and it is cleared here so the menu is described
    // once, after the click has been routed.
    if (!printMenu_) return;
    printMenu_ = false;
    const auto item = runner_.desktop().ownApplicationSim().statusItem();
    // Either there is no status item or the click opened no menu.
    if (!item || !item->openMenu) {
      respond("no menu opened");
      return;
    }
    respond("menu:");
    for (const auto& line : describeMenu(*item->openMenu)) respond("  " + line);
  }

 private:
  std::optional<std::string> playStep(const sc::StatusItemClick&) {
    const auto item = runner_.desktop().ownApplicationSim().statusItem();
    if (!item) return "the application has no status item";
    clickAt({item->frame.midX(), item->frame.midY()});
    // The menu is described in afterStep, because it opens only once the click's effects have run.
    printMenu_ = true;
    return std::nullopt;
  }
  std::optional<std::string> playStep(const sc::ChooseMenuItem& step) {
    // The simulated application's answer is the step's result: a reason, or nullopt when the item
    // was chosen.
    return runner_.desktop().ownApplicationSim().chooseMenuItem(step.title);
  }
  // A person clicks the middle of what they see of the button, also while it moves (a step slides
  // in): the step acts when that click reaches the button, and is refused with the reason when no
  // button with the title could be clicked.
  std::optional<std::string> playStep(const sc::PressButton& step) {
    OwnWindow* window = windows_.frontWindow();
    if (window == nullptr) return "the application shows no window";
    QWidget* content = window->content();
    const std::string named = "the button \"" + step.title + "\"";
    // Each title match that cannot be clicked overwrites the reason, so with several same-titled
    // buttons the last one tried is reported; this default stays when no visible button has the
    // title.
    std::string refusal = "the front window has no button \"" + step.title + "\"";
    for (auto* button : content->findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(content) || button->text() != QString::fromStdString(step.title)) continue;
      if (!button->isEnabled()) {
        refusal = named + " is disabled";
        continue;
      }
      const QRect seen = seenPart(*button, *content);
      if (seen.isEmpty()) {
        refusal = named + " is outside the window's visible area";
        continue;
      }
      const QPoint centre = seen.center();
      // childAt returns the topmost widget at the point: a child of the button still counts as the
      // button, while any other widget covering it refuses the step.
      QWidget* under = content->childAt(centre);
      if (under != button && !button->isAncestorOf(under)) {
        refusal = named + " takes no clicks";
        continue;
      }
      const platform::Rect frame = window->frame();
      // The frame includes the title bar and the content does not: with a frame 300 high and
      // content 272, a centre at y 40 is clicked at frame top plus 28 plus 40.
      const double titleBar = frame.size.height - content->height();
      clickAt({frame.minX() + centre.x(), frame.minY() + titleBar + centre.y()});
      return std::nullopt;
    }
    return refusal;
  }
  std::optional<std::string> playStep(const sc::CloseOwnWindow& step) {
    OwnWindow* window = windows_.windowTitled(QString::fromStdString(step.title));
    if (window == nullptr) return "the application shows no window \"" + step.title + "\"";
    const platform::Rect frame = window->frame();
    clickAt({frame.minX() + 14, frame.minY() + 14});
    return std::nullopt;
  }
  std::optional<std::string> playStep(const sc::PointerToCard& step) {
    platform::Point target;
    if (auto error = cardCentre(step.card, target)) return error;
    moveTo(target);
    return std::nullopt;
  }
  std::optional<std::string> playStep(const sc::ClickCard& step) {
    platform::Point target;
    if (auto error = cardCentre(step.card, target)) return error;
    clickAt(target);
    return std::nullopt;
  }
  // The card shows its buttons only while the pointer is over it: the pointer rests there first.
  std::optional<std::string> playStep(const sc::ClickCardButton& step) {
    platform::Point target;
    if (auto error = cardCentre(step.card, target)) return error;
    moveTo(target);
    // Running until idle lets the hover from the move take effect, so the card shows its buttons
    // before their place is read.
    runner_.runtime().runUntilIdle();
    if (auto error = cardButtonCentre(step.card, step.button, target)) return error;
    clickAt(target);
    return std::nullopt;
  }
  std::optional<std::string> playStep(const sc::QuitApplication&) {
    // Quitting is a direct call, with no click.
    delegate_.terminate();
    return std::nullopt;
  }
  std::optional<std::string> playStep(const sc::Screenshot& step) {
    const auto path = outputFolder_ / step.file;
    std::optional<platform::Rect> closeUp;
    // Only a panel screenshot passes a close-up, the panel's frame; any other subject passes none.
    if (step.subject == sc::Screenshot::Subject::panel) {
      const PreviewPanelController* controller = delegate_.previewController();
      if (controller == nullptr || !controller->isPanelVisible()) return "the preview panel is not shown";
      closeUp = controller->panel()->frame();
    }
    if (auto error = saveDesktopScreenshot(runner_.desktop(), windows_, path, closeUp)) return *error;
    respond("wrote " + path.string());
    return std::nullopt;
  }
  std::optional<std::string> playStep(const sc::PrintApplication&) {
    for (const auto& line : describeApplication(delegate_, runner_.desktop())) respond(line);
    // The overlay's state follows the application's description.
    for (const auto& line : overlay_.describe()) respond(line);
    return std::nullopt;
  }
  std::optional<std::string> playStep(const sc::OverlayChange& step) { return overlay_.play(step); }
  std::optional<std::string> playStep(const sc::ChangeSetting& step) {
    return AppSettings::shared().setValue(step.key, step.value);
  }
  // Catches each step type that has no overload of its own, so the visit compiles for every
  // alternative; engine steps were already sent to the engine player in play.
  template <class Engine>
  std::optional<std::string> playStep(const Engine&) {
    return "not an application step";
  }

  // What shows of `widget` in the window: its rectangle cut by every widget it lies in, in the
  // coordinates of the window's content.
  static QRect seenPart(const QWidget& widget, const QWidget& content) {
    // The widget's rectangle is cut by each ancestor up to the content, then by the content: a
    // button 100 wide at x 250 inside a 300-wide area at x 0 keeps x 250 to 299.
    QRect seen(widget.mapTo(&content, QPoint(0, 0)), widget.size());
    for (const QWidget* around = widget.parentWidget(); around != nullptr && around != &content;
         around = around->parentWidget()) {
      seen &= QRect(around->mapTo(&content, QPoint(0, 0)), around->size());
    }
    return seen & content.rect();
  }
  // The centre of a card's image area in top-left global coordinates; otherwise why there is none.
  std::optional<std::string> cardCentre(int card, platform::Point& centre) const {
    const PreviewPanelController* controller = delegate_.previewController();
    const PreviewPanelView* view = controller ? controller->panelView() : nullptr;
    // A panel that is fading out counts as not shown, so no step aims at a panel that is going
    // away.
    if (view == nullptr || !controller->isPanelVisible() || controller->isFadingOut()) return "the preview panel is not shown";
    // Steps number cards from 1 and the view from 0, hence card - 1 below.
    if (card > view->cardCount()) {
      return "the panel shows " + std::to_string(view->cardCount()) + " card(s), not " + std::to_string(card);
    }
    // The image centre is mapped into the panel window and shifted by the panel's frame origin:
    // (60, 40) in a panel at (500, 700) gives (560, 740).
    const QPoint inPanel = view->mapTo(view->window(), view->cardImageRect(card - 1).center());
    const platform::Rect frame = controller->panel()->frame();
    centre = platform::Point{frame.minX() + inPanel.x(), frame.minY() + inPanel.y()};
    return std::nullopt;
  }
  // The centre of one of a hovered card's buttons in top-left global coordinates; otherwise why
  // there is none.
  std::optional<std::string> cardButtonCentre(int card, sc::ClickCardButton::Button button,
                                              platform::Point& centre) const {
    // Repeats the card checks, so the dereferences below follow a successful cardCentre.
    if (auto error = cardCentre(card, centre)) return error;
    const PreviewPanelController& controller = *delegate_.previewController();
    const PreviewPanelView& view = *controller.panelView();
    const WindowThumbnailCard& shown = view.card(card - 1);
    // Buttons exist only on a hovered card, so the pointer must already rest on it.
    if (!shown.isHovered()) return "card " + std::to_string(card) + " shows no buttons";
    const QPointF inPanel = shown.mapTo(view.window(), shown.controlButtons().buttonRect(actionOf(button)).center());
    const platform::Rect frame = controller.panel()->frame();
    centre = platform::Point{frame.minX() + inPanel.x(), frame.minY() + inPanel.y()};
    return std::nullopt;
  }
  static WindowAction actionOf(sc::ClickCardButton::Button button) {
    switch (button) {
      case sc::ClickCardButton::Button::close: return WindowAction::close;
      case sc::ClickCardButton::Button::minimize: return WindowAction::minimize;
      case sc::ClickCardButton::Button::zoom: return WindowAction::zoom;
    }
    return WindowAction::close;
  }
  void moveTo(platform::Point topLeft) {
    // The first display's height is used for every point, whichever display the point lies on.
    const double height = runner_.desktop().displays().front().frame.size.height;
    runner_.desktop().eventsSim().movePointerTopLeft(topLeft, height);
  }
  void clickAt(platform::Point topLeft) {
    moveTo(topLeft);
    // The click happens where the move just left the pointer.
    runner_.desktop().eventsSim().click(platform::sim::MouseButton::left);
  }
  // Responses are indented two spaces under the step's line; menu lines get two more.
  void respond(const std::string& text) { out_("  " + text); }

  ScenarioRunner& runner_;
  AppDelegate& delegate_;
  SimOwnWindowFactory& windows_;
  vitrail::steps::EngineStepPlayer& engineSteps_;
  std::filesystem::path outputFolder_;
  Output out_;
  bool printMenu_ = false;
  // Members initialise in declaration order, so runner_ is already bound when this runs.
  OverlaySteps overlay_{runner_.desktop()};
};

}  // namespace

int playScenario(const ScenarioPlayerOptions& options, const std::function<void(const std::string&)>& out,
                 const std::function<void(const std::string&)>& err) {
  // A scenario that fails to load ends with status 1, before anything runs.
  auto loaded = platform::sim::ScenarioLoader::loadFile(options.scenarioFile.string());
  if (!loaded) {
    err("lumora: " + loaded.error);
    return 1;
  }
  ScenarioRunner runner(std::move(*loaded.scenario), out);
  auto stamped = [&runner](const std::string& text) { runner.say(text); };
  // The sink and the Qt routing last until the function returns, so lines from shutdown are
  // stamped by the runner too.
  ScopedDiagnosticSink diagnostics(stamped);
  const ScopedQtMessageRouting qtMessages(stamped);

  auto& engine = vitrail::Vitrail::shared();
  engine.setLogHandler([&](std::string_view label, std::string_view message, std::optional<std::string_view> details) {
    // Engine DEBUG lines are dropped unless every engine line was asked for.
    if (!options.allEngineLines && label == "DEBUG") return;
    stamped(vitrail::Logger::entryText(label, message, details));
  });
  engine.setLogging(true);

  SimOwnWindowFactory windows(runner.desktop());
  SimStatusMenu statusMenu(runner.desktop(), windows);
  // Offline: an update check in a scenario never reaches the network.
  ProcessUpdates updates(windows, true);
  // The quit callback is empty: the run ends when the steps run out, not when the application asks
  // to quit.
  auto delegate = AppDelegate::create({engine, windows, [] {}, [&updates] { updates.checkForUpdates(); }});
  updates.quitWith(delegate);
  vitrail::steps::EngineStepPlayer engineSteps(engine, out);
  ApplicationSteps steps(runner, *delegate, windows, engineSteps, options.outputFolder, out);
  runner.onClientStep = [&steps](const platform::sim::scenario::ClientStep& step) { return steps.play(step); };
  // Called after every step, so a status item click's menu is printed after its effects.
  runner.onAfterStep = [&steps](std::size_t, const platform::sim::scenario::Step&) { steps.afterStep(); };

  stamped("lumora launches");
  delegate->applicationDidFinishLaunching();
  // Launch work settles before the first step, so that step sees the launched application.
  runner.runtime().runUntilIdle();
  while (runner.runNextStep()) {
  }
  // The application quits at the end of the scenario if it has not already, before the totals.
  if (!delegate->isTerminated()) delegate->terminate();
  // The termination's work runs while logging is still on, so its lines appear before the totals.
  runner.runtime().runUntilIdle();
  engine.setLogging(false);
  // The handler captures options and the stamping lambda by reference; it is cleared before they
  // go out of scope.
  engine.setLogHandler({});
  out(runner.totalsLine());
  // Status 2 when any step was refused, 0 otherwise; 1 was kept for a scenario that would not
  // load.
  return runner.anyRefused() ? 2 : 0;
}

}  // namespace lumora::app
