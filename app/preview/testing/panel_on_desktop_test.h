#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QPointF>

#include "app/diagnostics/diagnostic_output.h"
#include "app/model/testing/tracked_desktop_test.h"
#include "app/preview/preview_panel_controller.h"
#include "app/preview/views/window_control_buttons.h"
#include "app/preview/views/window_thumbnail_card.h"
#include "app/qt/own_window.h"
#include "app/qt/sim_own_window.h"
#include "app/settings/app_settings.h"
#include "platform/sim/peripherals/sim_events.h"

namespace lumora::app::testing {

// The preview panel of Notes, whose windows the test's engine tracks, on a fresh desktop (one
// 1440 × 900 display, the Dock 64 points high at the bottom, the Finder active). Input goes
// through the desktop's pointer and trackpad, so it reaches the panel as a person's would: its
// local monitors first, then the card under the pointer. Diagnostic lines are kept in `lines`.
class PanelOnDesktopTest : public TrackedDesktopTest {
 protected:
  static constexpr double kScreenHeight = 900;

  PanelOnDesktopTest() {
    settings.setThumbnailWidth(200);
    settings.setThumbnailHeight(130);
    controller = PreviewPanelController::create(
        {windows, *engine, settings,
         ThumbnailSource{[this](WindowInfo window) { return thumbnail(std::move(window)); },
                         [](platform::Image image, std::uint32_t) { return image; }},
         [this](platform::RunningApplicationPtr app) { return loadWindows(*engine, std::move(app)); }, nullptr});
  }

  // Opens a window of Notes and lets the engine record it.
  platform::WindowNumber open(const std::string& title, platform::Rect frame, bool minimized = false) {
    platform::sim::WindowSpec spec;
    spec.title = title;
    spec.frame = frame;
    spec.minimized = minimized;
    const platform::WindowNumber number = desktop.openWindow(notes, spec);
    settle();
    return number;
  }
  // Shows Notes' windows as the engine has them (front to back) and lets the fade-in end.
  void show() {
    controller->showPreview(application(notes), load(notes), std::nullopt);
    runtime.advanceBy(std::chrono::seconds(1));
  }

  const PreviewPanelView& view() const { return *controller->panelView(); }
  // The index of the window's card; the card count when the panel shows none.
  int cardOf(platform::WindowNumber window) const {
    int index = 0;
    while (index < view().cardCount() && view().cardWindow(index).id != window) ++index;
    return index;
  }
  // A point of the panel's content in top-left global coordinates.
  platform::Point onPanel(QPointF inPanel) const {
    const platform::Rect frame = controller->panel()->frame();
    return {frame.minX() + inPanel.x(), frame.minY() + inPanel.y()};
  }
  platform::Point cardCentre(int index) const {
    const PreviewPanelView& v = view();
    return onPanel(v.mapTo(v.window(), QPointF(v.cardImageRect(index).center())));
  }
  void pointerTo(platform::Point topLeft) {
    desktop.eventsSim().movePointerTopLeft(topLeft, kScreenHeight);
    runtime.runUntilIdle();
  }
  void pointerOntoCard(int index) { pointerTo(cardCentre(index)); }
  void click() {
    desktop.eventsSim().click(platform::sim::MouseButton::left);
    runtime.runUntilIdle();
  }
  // Hovers the card, which shows its buttons, and clicks one of them.
  void clickButton(int index, WindowAction button) {
    pointerOntoCard(index);
    const WindowThumbnailCard& card = view().card(index);
    const QPointF centre = card.controlButtons().buttonRect(button).center();
    pointerTo(onPanel(card.mapTo(view().window(), centre)));
    click();
  }
  // A trackpad gesture: began, one changed event per delta, then `end` (ended or cancelled).
  void swipe(const std::vector<double>& deltas, bool precise = true,
             platform::ScrollPhase end = platform::ScrollPhase::ended) {
    platform::sim::ScrollInput input;
    input.precise = precise;
    input.phase = platform::ScrollPhase::began;
    desktop.eventsSim().scroll(input);
    input.phase = platform::ScrollPhase::changed;
    for (double delta : deltas) {
      input.deltaY = delta;
      desktop.eventsSim().scroll(input);
    }
    input.deltaY = 0;
    input.phase = end;
    desktop.eventsSim().scroll(input);
    runtime.runUntilIdle();
  }
  // The window as the desktop has it now.
  platform::sim::WindowState windowState(platform::WindowNumber number) const { return *desktop.window(number); }

  // What a card or the large preview gets for a window: the desktop's picture of it, unless the
  // test takes the images away.
  runtime::Task<platform::Image> thumbnail(WindowInfo window) {
    ++thumbnailLoads;
    co_return imagesAvailable ? desktop.captureWindow(window.id) : nullptr;
  }

  std::vector<std::string> lines;
  ScopedDiagnosticSink sink{[this](std::string_view line) { lines.emplace_back(line); }};
  AppSettings settings{desktop.userDefaults(), desktop.loginItems()};
  SimOwnWindowFactory windows{desktop};
  platform::Pid notes = launchApp("Notes");
  bool imagesAvailable = true;
  int thumbnailLoads = 0;
  std::shared_ptr<PreviewPanelController> controller;
};

}  // namespace lumora::app::testing
