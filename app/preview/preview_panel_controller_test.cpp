/*
 * Tests the preview panel controller on a simulated desktop with one Notes application and its
 * Dock icon. Each test drives the controller through showPreview, hidePanel, simulated clicks or
 * engine events, and moves the runtime clock by hand to reach fades, debounces and delayed
 * refreshes. Checks cover the panel's frame and alpha, its cards and diagnostic lines, and the
 * activations the fixture records. Refreshes load whatever the fixture's `fresh` list holds at
 * that moment, so a test edits `fresh` before it triggers one.
 */
#include "app/preview/preview_panel_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/diagnostics/diagnostic_output.h"
#include "app/preview/views/window_control_buttons.h"
#include "app/preview/views/window_thumbnail_card.h"
#include "app/qt/own_window.h"
#include "app/qt/sim_own_window.h"
#include "app/settings/app_settings.h"
#include "engine/facade/vitrail.h"
#include "engine/model/window_event.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_test_support.h"
#include "runtime/task.h"

namespace lumora::app {
namespace {

namespace sim = platform::sim;
using namespace std::chrono_literals;
using platform::Rect;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Height of the default display: subtracting a top-left frame's maxY from it gives the gap above
// the screen's bottom edge, and each top-left pointer move passes it along.
constexpr double kScreenHeight = 900;

// Builds a window with no engine record attached, which is why the button test below finds nothing
// to act on.
WindowInfo windowOf(std::uint32_t id, platform::Pid pid, std::string title, Rect frame) {
  WindowInfo w;
  w.id = id;
  w.pid = pid;
  w.title = std::move(title);
  w.frame = frame;
  return w;
}

// An engine record with only the id and pid varied: title "w", a 100 × 100 frame and empty
// elements, enough for events the controller filters by pid.
vitrail::CapturedWindow recordOf(std::uint32_t id, platform::Pid pid) {
  return vitrail::CapturedWindow(id, std::string("w"), std::nullopt, pid, Rect{{0, 0}, {100, 100}}, false, false, false,
                                 true, std::nullopt, std::nullopt, {}, {}, platform::Element{}, platform::Element{},
                                 std::nullopt, std::nullopt);
}

// One application with a Dock icon on the default desktop (a 1440 × 900 display, the Dock at the
// bottom); the window list a refresh loads is whatever `fresh` holds; activations are recorded.
class PreviewPanelControllerTest : public sim::SimDesktopTest {
 protected:
  // The loader copies `fresh` when a refresh runs, not when the controller is built, and
  // thumbnails always come back null. Activations append the chosen window's id, and each
  // selection callback bumps `selections`, so click tests can count both.
  PreviewPanelControllerTest() {
    pid = launchApp("Notes");
    app = desktop.workspace().runningApplication(pid);
    shown = {windowOf(11, pid, "One", {{0, 0}, {1000, 500}}), windowOf(12, pid, "Two", {{0, 0}, {1000, 500}})};
    fresh = shown;
    controller = PreviewPanelController::create(
        {windows,
         *engine,
         settings,
         ThumbnailSource{[](WindowInfo) -> runtime::Task<platform::Image> { co_return nullptr; },
                         [](platform::Image image, std::uint32_t) { return image; }},
         [this](platform::RunningApplicationPtr) -> runtime::Task<std::vector<WindowInfo>> { co_return fresh; },
         [this](const WindowInfo& window, platform::RunningApplicationPtr) { activated.push_back(window.id); }});
    controller->onWindowSelected = [this] { ++selections; };
    settings.setThumbnailWidth(200);
    settings.setThumbnailHeight(130);
  }

  // Empty while the controller has no panel view, so a hidden panel reads as no cards.
  std::vector<std::uint32_t> cardIDs() const {
    std::vector<std::uint32_t> ids;
    const PreviewPanelView* view = controller->panelView();
    for (int i = 0; view != nullptr && i < view->cardCount(); ++i) ids.push_back(view->cardWindow(i).id);
    return ids;
  }
  // Running until idle delivers the event to the controller's subscriber, but debounced refreshes
  // still need the clock advanced.
  void send(const vitrail::WindowEvent& event) {
    engine->events().send(event);
    runtime.runUntilIdle();
  }

  platform::ScopedPlatform platformScope{desktop};
  // Declared before `sink` because the sink's callback appends here: it must exist first and, with
  // reverse destruction, outlive the sink.
  std::vector<std::string> lines;
  ScopedDiagnosticSink sink{[this](std::string_view line) { lines.emplace_back(line); }};
  AppSettings settings{desktop.userDefaults(), desktop.loginItems()};
  SimOwnWindowFactory windows{desktop};
  // Created before `controller`, which takes a reference to it in the constructor.
  std::shared_ptr<vitrail::Vitrail> engine = vitrail::Vitrail::create();
  platform::Pid pid = 0;
  platform::RunningApplicationPtr app;
  std::vector<WindowInfo> shown;
  std::vector<WindowInfo> fresh;
  std::vector<std::uint32_t> activated;
  int selections = 0;
  std::shared_ptr<PreviewPanelController> controller;
};

// The fade-in starts at alpha 0 and reaches 1 within 150 ms. The signature lists each card as its
// id, two zero fields and its frame as x,y,w,h, joined with "|".
TEST_F(PreviewPanelControllerTest, ShowsThePanelAboveTheDockIconAndFadesItIn) {
  const Rect icon = *desktop.dockItemFrame("com.example.Notes");
  controller->showPreview(app, shown, std::nullopt);
  ASSERT_TRUE(controller->isPanelVisible());
  // Two cards of 200 × 100: 436 × 169, centred on the icon, 12 above the 64-point Dock.
  const Rect frame = controller->panel()->frame();
  EXPECT_EQ(frame.size, (platform::Size{436, 169}));
  EXPECT_EQ(frame.midX(), icon.midX());
  EXPECT_EQ(kScreenHeight - frame.maxY(), 64 + 12);
  EXPECT_EQ(controller->panel()->alphaValue(), 0);
  runtime.advanceBy(150ms);
  EXPECT_EQ(controller->panel()->alphaValue(), 1);
  EXPECT_THAT(cardIDs(), ElementsAre(11, 12));
  EXPECT_EQ(controller->lastAppliedSignature(), "11:0:0:0,0,1000,500|12:0:0:0,0,1000,500");
}

// A second show for the same application without an anchor keeps the existing view and full alpha,
// even with a shorter list.
TEST_F(PreviewPanelControllerTest, TheSameApplicationAndAnchorAgainChangesNothing) {
  controller->showPreview(app, shown, std::nullopt);
  runtime.advanceBy(1s);
  const PreviewPanelView* view = controller->panelView();
  controller->showPreview(app, {shown[1]}, std::nullopt);
  EXPECT_EQ(controller->panelView(), view);
  EXPECT_EQ(controller->panel()->alphaValue(), 1);
  // Through a Stage Manager group the same application is shown again, next to the group.
  const Rect group{{8, 300}, {120, 120}};
  // With a group rectangle the panel goes to its right: minX = 8 + 120 + 12 = 140.
  controller->showPreview(app, {shown[1]}, group);
  EXPECT_NE(controller->panelView(), view);
  EXPECT_EQ(controller->panel()->frame().minX(), group.maxX() + 12);
}

// The debounce restarts with each relevant event. The first relevant event comes at t, the second
// at t + 100 ms, and nothing has refreshed at t + 299 ms; the refresh fires at t + 300 ms, 200 ms
// after the last one. The previewCaptured event is logged as not relevant and does not start the
// timer.
TEST_F(PreviewPanelControllerTest, EngineEventsRefreshAfterTheDebounceKeepingTheCardOrder) {
  controller->showPreview(app, shown, std::nullopt);
  runtime.advanceBy(1s);
  lines.clear();
  // Window 11 went, 13 came; the fresh list has them in another order.
  fresh = {windowOf(13, pid, "Three", {{0, 0}, {1000, 500}}), windowOf(12, pid, "Two", {{0, 0}, {1000, 500}})};
  send(vitrail::WindowEvent::previewCaptured(12, nullptr));
  send(vitrail::WindowEvent::windowAppeared(recordOf(13, pid)));
  runtime.advanceBy(100ms);
  send(vitrail::WindowEvent::windowDisappeared(11));
  runtime.advanceBy(199ms);
  // Still the old cards: one millisecond short of the debounce.
  EXPECT_THAT(cardIDs(), ElementsAre(11, 12));
  runtime.advanceBy(1ms);
  EXPECT_THAT(lines, ElementsAre("[PreviewPanel] event=previewCaptured(id=12) expectedPID=" + std::to_string(pid) + " relevant=false",
                                 "[PreviewPanel] event=appeared(id=13) expectedPID=" + std::to_string(pid) + " relevant=true",
                                 "[PreviewPanel] event=disappeared(id=11) expectedPID=" + std::to_string(pid) + " relevant=true",
                                 "[PreviewPanel] refresh fired (event-driven), windows=2"));
  // Kept window 12 holds its place and the newcomer 13 goes after it, even though `fresh` lists 13
  // first.
  EXPECT_THAT(cardIDs(), ElementsAre(12, 13));
  EXPECT_THAT(controller->stableWindowOrder(), ElementsAre(12, 13));
}

// The other application's event (pid + 1) is sent before `lines` is cleared, so only the refresh
// from window 11's change is checked.
TEST_F(PreviewPanelControllerTest, RefreshesThatChangeNoSignatureOrMissTheApplicationLeaveThePanelAlone) {
  controller->showPreview(app, shown, std::nullopt);
  runtime.advanceBy(1s);
  const PreviewPanelView* view = controller->panelView();
  // Another application's window changing is not this panel's business.
  send(vitrail::WindowEvent::windowChanged(recordOf(99, pid + 1)));
  // A new title and a fraction of a point are no change.
  fresh[0].title = "Renamed";
  fresh[1].frame.origin.x = 0.5;
  send(vitrail::WindowEvent::windowChanged(recordOf(11, pid)));
  lines.clear();
  runtime.advanceBy(200ms);
  EXPECT_THAT(lines, ElementsAre("[PreviewPanel] refresh fired (event-driven), windows=2",
                                 "[PreviewPanel] refresh skipped (signature unchanged)"));
  // An unchanged signature leaves the existing view in place rather than rebuilding it.
  EXPECT_EQ(controller->panelView(), view);
  // An empty list hides the panel.
  fresh.clear();
  send(vitrail::WindowEvent::windowDisappeared(11));
  runtime.advanceBy(1s);
  // An empty loaded list both hides the panel and forgets the application.
  EXPECT_FALSE(controller->isPanelVisible());
  EXPECT_EQ(controller->currentApp(), nullptr);
}

// The hide comes 50 ms into the fade-in and the new show 50 ms later, while the fade-out is still
// running. That fade-out's completion must not order the panel out after the show.
TEST_F(PreviewPanelControllerTest, AShowDuringTheFadeOutWinsOverTheStaleCompletion) {
  controller->showPreview(app, shown, std::nullopt);
  runtime.advanceBy(50ms);
  controller->hidePanel();
  EXPECT_TRUE(controller->isFadingOut());
  runtime.advanceBy(50ms);
  controller->showPreview(app, shown, std::nullopt);
  EXPECT_FALSE(controller->isFadingOut());
  runtime.advanceBy(1s);
  EXPECT_TRUE(controller->isPanelVisible());
  EXPECT_EQ(controller->panel()->alphaValue(), 1);
  // Without the new show the fade ends with the panel ordered out.
  controller->hidePanel();
  runtime.advanceBy(1s);
  EXPECT_FALSE(controller->isPanelVisible());
  EXPECT_FALSE(controller->isFadingOut());
}

// A hidden panel lets its content go, and with it the images its window records carry: once the
// engine replaces a capture, the old one is not kept alive beside it. Faded out or ordered out at once.
TEST_F(PreviewPanelControllerTest, AHiddenPanelLetsItsCardsAndTheirImagesGo) {
  // Both passes use the same controller, so the second pass shows again after the first pass's
  // hide.
  for (const bool animated : {true, false}) {
    settings.setAnimationEnabled(animated);
    // After the move into the record, `held` can only see the image while the controller's copy of
    // the window list keeps it alive.
    auto image = std::make_shared<platform::ImageData>();
    image->width = 2;
    image->height = 2;
    // 2 × 2 pixels × 4 bytes = 16.
    image->rgba.assign(16, 255);
    const std::weak_ptr<const platform::ImageData> held = image;
    std::vector<WindowInfo> withImage = shown;
    withImage[0].capturedWindow = recordOf(11, pid);
    withImage[0].capturedWindow->setPreview(std::move(image), runtime::WallTime{});
    controller->showPreview(app, std::move(withImage), std::nullopt);
    runtime.advanceBy(1s);
    ASSERT_NE(controller->panelView(), nullptr);
    EXPECT_FALSE(held.expired()) << "the shown card's record holds its image";

    controller->hidePanel();
    runtime.advanceBy(1s);
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(controller->panelView(), nullptr) << (animated ? "faded out" : "ordered out at once");
    EXPECT_TRUE(held.expired()) << (animated ? "faded out" : "ordered out at once");
  }
}

// With animation off, show and hide take effect at once, with no clock advance needed.
TEST_F(PreviewPanelControllerTest, ContainsPointOnlyWhileVisible) {
  settings.setAnimationEnabled(false);
  controller->showPreview(app, shown, std::nullopt);
  const Rect frame = controller->panel()->frame();
  EXPECT_TRUE(controller->containsPoint({frame.midX(), frame.midY()}));
  EXPECT_FALSE(controller->containsPoint({frame.minX() - 1, frame.midY()}));
  controller->hidePanel();
  EXPECT_FALSE(controller->isPanelVisible());
  EXPECT_FALSE(controller->containsPoint({frame.midX(), frame.midY()}));
}

TEST_F(PreviewPanelControllerTest, AClickOnACardHidesThePanelAndActivatesThatWindow) {
  settings.setAnimationEnabled(false);
  controller->showPreview(app, shown, std::nullopt);
  const PreviewPanelView* view = controller->panelView();
  // The card's image rect in view coordinates is added to the panel's top-left origin to get a
  // global pointer position.
  const QPoint centre = view->cardImageRect(1).center();
  const Rect frame = controller->panel()->frame();
  desktop.eventsSim().movePointerTopLeft({frame.minX() + centre.x(), frame.minY() + centre.y()}, kScreenHeight);
  desktop.eventsSim().click(sim::MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_THAT(activated, ElementsAre(12));
  EXPECT_EQ(selections, 1);
  EXPECT_FALSE(controller->isPanelVisible());
}

// A window the engine has no record of cannot be acted on: its button only prints the action and
// schedules the backup refresh, which an engine event's earlier refresh replaces.
TEST_F(PreviewPanelControllerTest, AButtonOfAWindowWithoutARecordOnlySchedulesTheBackupRefresh) {
  // Animation is off, so the panel is clickable right after show.
  settings.setAnimationEnabled(false);
  controller->showPreview(app, shown, std::nullopt);
  const Rect frame = controller->panel()->frame();
  const PreviewPanelView* view = controller->panelView();
  const auto moveTo = [&](QPointF inPanel) {
    desktop.eventsSim().movePointerTopLeft({frame.minX() + inPanel.x(), frame.minY() + inPanel.y()}, kScreenHeight);
    runtime.runUntilIdle();
  };
  // Hovering the card image first brings up its control buttons so the close button can be hit.
  moveTo(view->mapTo(view->window(), QPointF(view->cardImageRect(0).center())));
  const WindowThumbnailCard& card = view->card(0);
  moveTo(card.mapTo(view->window(), card.controlButtons().buttonRect(WindowAction::close).center()));
  desktop.eventsSim().click(sim::MouseButton::left);
  runtime.runUntilIdle();
  EXPECT_THAT(lines, ElementsAre("[PreviewPanel] action=close windowID=11 isMinimized=false"));
  // The backup refresh waits 1500 ms after the action: nothing at 1499 ms, and it fires at 1500
  // ms.
  runtime.advanceBy(1499ms);
  EXPECT_EQ(lines.size(), 1u);
  runtime.advanceBy(1ms);
  EXPECT_THAT(lines, ElementsAre("[PreviewPanel] action=close windowID=11 isMinimized=false",
                                 "[PreviewPanel] refresh fired (backup), windows=2",
                                 "[PreviewPanel] refresh skipped (signature unchanged)"));

  lines.clear();
  moveTo(card.mapTo(view->window(), card.controlButtons().buttonRect(WindowAction::minimize).center()));
  desktop.eventsSim().click(sim::MouseButton::left);
  runtime.advanceBy(500ms);
  // The minimize click is at t and the event at t + 500 ms, so the event-driven refresh fires at t
  // + 700 ms. Within the following 2 s no backup refresh line appears, so the earlier refresh took
  // its place. An event with no pid (id 99) is logged as relevant.
  send(vitrail::WindowEvent::windowDisappeared(99));
  runtime.advanceBy(2s);
  const std::string event = "[PreviewPanel] event=disappeared(id=99) expectedPID=" + std::to_string(pid) + " relevant=true";
  EXPECT_THAT(lines, ElementsAre("[PreviewPanel] action=minimize windowID=11 isMinimized=false", event,
                                 "[PreviewPanel] refresh fired (event-driven), windows=2",
                                 "[PreviewPanel] refresh skipped (signature unchanged)"));
}

}  // namespace
}  // namespace lumora::app
