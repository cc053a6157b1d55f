/*
 * Draws the simulated desktop with the application's own windows and status item on top, and saves
 * it as an image. attachApplication installs three callbacks on a DesktopView that read the window
 * factory and the desktop afresh each time the view asks. saveDesktopScreenshot builds a view,
 * attaches them, and saves the whole desktop or a close-up region. The callbacks capture `windows`
 * and `desktop` by reference, so both must outlive the view.
 */
#include "app/lumora/desktop_screenshot.h"

#include "app/qt/sim_own_window.h"
#include "app/shell/onboarding/symbol_view.h"
#include "app/simview/desktop_view.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_own_application.h"

namespace lumora::app {
namespace {

QImage statusSymbol() {
  SymbolView symbol(Symbol::dockRectangle, QColor(28, 28, 30), 16);
  // Rendered off screen, so grab() yields an image without a window ever appearing.
  symbol.setAttribute(Qt::WA_DontShowOnScreen);
  return symbol.grab().toImage();
}

}  // namespace

void attachApplication(DesktopView& view, platform::sim::SimDesktop& desktop, const SimOwnWindowFactory& windows) {
  view.setOwnWindowsProvider([&windows] {
    std::vector<OwnWindowPicture> pictures;
    for (auto& picture : windows.pictures()) {
      pictures.push_back({picture.frame, std::move(picture.image), picture.alpha, picture.hasShadow});
    }
    return pictures;
  });
  view.setKeyReceiver([&windows](const QKeyEvent& event) { windows.deliverKey(event); });
  // The icon is drawn once, when the provider is installed. Each call gives nullopt while there is
  // no status item, and marks the item pressed while its menu is open.
  view.setStatusItemProvider([&desktop, icon = statusSymbol()]() -> std::optional<StatusItemPicture> {
    const auto item = desktop.ownApplicationSim().statusItem();
    if (!item) return std::nullopt;
    return StatusItemPicture{item->frame, icon, item->openMenu.has_value()};
  });
}

std::optional<std::string> saveDesktopScreenshot(platform::sim::SimDesktop& desktop, const SimOwnWindowFactory& windows,
                                                 const std::filesystem::path& file,
                                                 const std::optional<platform::Rect>& closeUp) {
  // Room for the panel's shadow.
  constexpr double kMargin = 24;
  constexpr double kCloseUpScale = 2;
  DesktopView view(desktop);
  attachApplication(view, desktop, windows);
  std::optional<DesktopView::Region> region;
  if (closeUp) {
    // A close-up of (558.5, 625, 219, 199) becomes the region (534.5, 601, 267, 247), drawn at
    // scale 2.
    region = DesktopView::Region{QRectF(closeUp->minX() - kMargin, closeUp->minY() - kMargin, closeUp->size.width + 2 * kMargin,
                                        closeUp->size.height + 2 * kMargin),
                                 kCloseUpScale};
  }
  QString error;
  if (!view.saveScreenshot(QString::fromStdString(file.string()), &error, region)) return error.toStdString();
  return std::nullopt;
}

}  // namespace lumora::app
