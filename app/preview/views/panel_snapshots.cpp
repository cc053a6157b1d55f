// Renders the preview panel in its states and themes, as the simulated desktop shows it (over the
// desktop, with its shadow, twice the size for a closer look), to /tmp/views/<name>.png.

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/preview/card_geometry.h"
#include "app/preview/views/preview_panel_view.h"
#include "app/preview/views/testing/named_application.h"
#include "app/preview/views/window_control_buttons.h"
#include "app/preview/views/window_thumbnail_card.h"
#include "app/qt/sim_own_window.h"
#include "app/shell/settings/app_settings.h"
#include "app/simview/desktop_view.h"
#include "platform/platform.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/window_picture.h"
#include "runtime/virtual_runtime.h"

namespace {

namespace app = lumora::app;
namespace platform = lumora::platform;
namespace sim = lumora::platform::sim;
namespace runtime = lumora::runtime;

// Height of the simulated screen in points: the panel sits 76 points plus its own height above its
// bottom, and pointer moves pass it to convert top-left coordinates.
constexpr double kScreenHeight = 900;
// The desktop is rendered at twice its size, so every crop rectangle in points is multiplied by
// this.
constexpr double kZoom = 2;
// Points of desktop kept on each side of the panel's frame, so the panel's shadow shows in the
// shot.
constexpr double kRoomAround = 30;
// The close-up is scaled up again by this, so one point of the panel becomes 8 pixels.
constexpr int kCloseUpZoom = 4;

// One window: its title and frame size, whether the loader gives it an image, and the flags copied
// into its WindowInfo.
struct CardSpec {
  const char* title;
  double width;
  double height;
  bool hasImage = true;
  bool minimized = false;
  bool anotherSpace = false;
  bool active = false;
};

// One image file. theme and buttons are raw setting values; hoveredCard puts the pointer on that
// card, and overCloseButton then moves it onto its close button; withIcon false uses an
// application without an icon; closeUp is a second, enlarged cut of the shot.
struct Snapshot {
  const char* name;
  std::vector<CardSpec> cards;
  const char* theme = "system";
  platform::Appearance desktop = platform::Appearance::light;
  const char* buttons = "classic";
  std::optional<int> hoveredCard{};
  bool overCloseButton = false;
  bool withIcon = true;
  std::optional<QRectF> closeUp{};  // panel coordinates
};

// The first card is the active window.
const std::vector<CardSpec> kThreeCards = {{"Budget 2025.numbers", 1200, 800, true, false, false, true},
                                           {"Notes — Shopping list", 700, 900},
                                           {"A rather long window title that cannot fit", 1000, 500}};

// Every frame starts at (100, 100); the caller chooses the id.
app::WindowInfo windowInfo(const CardSpec& card, std::uint32_t id) {
  app::WindowInfo info;
  info.id = id;
  info.title = card.title;
  info.frame = {{100, 100}, {card.width, card.height}};
  info.isMinimized = card.minimized;
  info.isOnAnotherSpace = card.anotherSpace;
  info.isActive = card.active;
  return info;
}

// Creates /tmp/views when it is missing; a failure is reported on stderr and returns false, and a
// success prints the path.
bool save(const QImage& image, const QString& name) {
  const QString path = QStringLiteral("/tmp/views/%1.png").arg(name);
  if (!QDir().mkpath(QStringLiteral("/tmp/views")) || !image.save(path)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Each snapshot gets its own virtual runtime, simulated desktop and settings, installed as scopes
// before anything uses them, so nothing carries over from one snapshot to the next.
bool render(const Snapshot& snapshot) {
  runtime::VirtualRuntime virtualTime;
  runtime::ScopedRuntime runtimeScope(virtualTime);
  sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope(desktop);
  desktop.ownApplicationSim().setEffectiveAppearance(snapshot.desktop);
  // Something behind the panel, to see through it.
  const platform::Pid pid = desktop.launch(sim::AppSpec{"com.example.Numbers", "Numbers"});
  desktop.openWindow(pid, sim::WindowSpec{"Budget 2025.numbers", {{300, 250}, {900, 600}}});
  // Lets the launch and the window's opening settle before the panel is built.
  virtualTime.runUntilIdle();

  app::AppSettings settings(desktop.userDefaults(), desktop.loginItems());
  settings.setPanelThemeRaw(snapshot.theme);
  settings.setControlButtonStyleRaw(snapshot.buttons);

  // Ids run from 100 in card order; the loader subtracts 100 to find a card's flag, so id 102
  // reads hasImage[2].
  std::vector<app::WindowInfo> windows;
  std::vector<bool> hasImage;
  for (const CardSpec& card : snapshot.cards) {
    windows.push_back(windowInfo(card, static_cast<std::uint32_t>(100 + windows.size())));
    hasImage.push_back(card.hasImage);
  }
  app::ThumbnailSource thumbnails;
  // A card marked without an image gets null and stays on its placeholder; the others get a
  // simulated picture of the window at its frame size and title.
  thumbnails.load = [hasImage](app::WindowInfo window) -> runtime::Task<platform::Image> {
    if (!hasImage[window.id - 100]) co_return nullptr;
    co_return sim::renderWindow(window.id, window.frame.size, window.title, false);
  };

  const platform::RunningApplicationPtr running =
      snapshot.withIcon ? desktop.workspace().runningApplication(pid)
                        : std::make_shared<app::testing::NamedApplication>("Numbers", nullptr);
  const platform::Size size = app::panelSize(windows, settings.thumbnailWidth(), settings.thumbnailHeight());
  auto view = std::make_unique<app::PreviewPanelView>(running, windows, app::PanelCallbacks{}, settings, thumbnails);
  view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
  // Kept before ownership of the view moves into the window, to reach card geometry later.
  app::PreviewPanelView& panelView = *view;

  app::SimOwnWindowFactory factory(desktop);
  auto panel = factory.makeWindow(std::move(view), app::OwnWindowStyle{QString(), false, false});
  // Centred on x = 720, its bottom 76 points above the screen's: a 860 × 358 panel gets the origin
  // (290, 466).
  const platform::Rect frame{{std::round(720 - size.width / 2), kScreenHeight - 64 - 12 - size.height}, size};
  panel->setFrame(frame);
  panel->setLevel(app::WindowLevel::popUpMenu);
  panel->orderFrontRegardless();
  // Half a second of virtual time lets the cards' image loads finish before the shot.
  virtualTime.advanceBy(runtime::seconds(0.5));

  if (snapshot.hoveredCard) {
    const QRect card = panelView.cardRect(*snapshot.hoveredCard);
    QPointF at = card.center();
    // The pointer first rests on the card's centre until idle, so the card is hovered before its
    // close button's rectangle is read and mapped into panel coordinates.
    if (snapshot.overCloseButton) {
      const app::WindowThumbnailCard& hovered = panelView.card(*snapshot.hoveredCard);
      desktop.eventsSim().movePointerTopLeft({frame.minX() + at.x(), frame.minY() + at.y()}, kScreenHeight);
      virtualTime.runUntilIdle();
      at = hovered.mapToParent(hovered.controlButtons().buttonRect(app::WindowAction::close).center().toPoint());
    }
    desktop.eventsSim().movePointerTopLeft({frame.minX() + at.x(), frame.minY() + at.y()}, kScreenHeight);
    virtualTime.advanceBy(runtime::seconds(0.5));
  }

  // The desktop view composes the factory's window pictures (frame, image, alpha, shadow) over the
  // simulated desktop.
  app::DesktopView desktopView(desktop);
  desktopView.setOwnWindowsProvider([&factory] {
    std::vector<app::OwnWindowPicture> pictures;
    for (auto& picture : factory.pictures()) {
      pictures.push_back({picture.frame, std::move(picture.image), picture.alpha, picture.hasShadow});
    }
    return pictures;
  });
  // The frame grown by 30 on each side: (290, 466, 860, 358) becomes (260, 436, 920, 418), 1840 ×
  // 836 pixels at twice the size.
  const QRectF crop(frame.minX() - kRoomAround, frame.minY() - kRoomAround, frame.size.width + 2 * kRoomAround,
                    frame.size.height + 2 * kRoomAround);
  const QImage shot = desktopView.renderImage(kZoom).copy(
      QRectF(crop.topLeft() * kZoom, crop.size() * kZoom).toRect());
  bool written = save(shot, snapshot.name);
  if (snapshot.closeUp) {
    // A corner of the panel, or the hovered card's buttons, much larger.
    const QRectF area = snapshot.closeUp->translated(kRoomAround, kRoomAround);
    const QImage closeUp = shot.copy(QRectF(area.topLeft() * kZoom, area.size() * kZoom).toRect());
    // save runs before the && so the close-up is written even if the main shot failed; the result
    // is false if either failed.
    written = save(closeUp.scaled(closeUp.size() * kCloseUpZoom), QStringLiteral("%1-close").arg(snapshot.name)) && written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is created, so rendering needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // No image plus a flag gives the minimized or other-Space placeholder; no image and no flag
  // leaves the card loading.
  const CardSpec minimizedWithImage{"Minimized with image", 1000, 700, true, true};
  const CardSpec minimizedPlaceholder{"Minimized, no image", 1000, 700, false, true};
  const CardSpec anotherSpacePlaceholder{"On another Space", 1000, 700, false, false, true};
  const CardSpec loading{"Still loading", 1000, 700, false};
  const CardSpec anotherSpaceWithImage{"Another Space with image", 1000, 700, true, false, true};
  // Positional fields: a hoveredCard of 1 hovers the second card, and the last rectangle is the
  // close-up.
  const Snapshot snapshots[] = {
      {"three-cards", kThreeCards},
      {"minimized-with-image", {minimizedWithImage, kThreeCards[1]}, "system", platform::Appearance::light, "classic",
       std::nullopt, false, true, QRectF(100, 140, 120, 45)},
      {"placeholders", {minimizedPlaceholder, anotherSpacePlaceholder, loading, anotherSpaceWithImage}},
      {"five-cards", {kThreeCards[0], kThreeCards[1], kThreeCards[2], minimizedWithImage, loading}},
      {"hover-classic", kThreeCards, "system", platform::Appearance::light, "classic", 1},
      {"hover-traffic-light", kThreeCards, "system", platform::Appearance::light, "trafficLight", 1},
      {"hover-traffic-light-over-buttons", kThreeCards, "system", platform::Appearance::light, "trafficLight", 1, true,
       true, QRectF(265, 35, 100, 40)},
      {"hover-classic-over-buttons", kThreeCards, "system", platform::Appearance::light, "classic", 1, true, true,
       QRectF(265, 35, 100, 40)},
      {"hover-active", kThreeCards, "system", platform::Appearance::light, "classic", 0},
      {"theme-system-light", kThreeCards, "system", platform::Appearance::light},
      {"theme-system-dark", kThreeCards, "system", platform::Appearance::dark},
      {"theme-light", kThreeCards, "light", platform::Appearance::dark},
      {"theme-dark", kThreeCards, "dark"},
      {"theme-classic", kThreeCards, "classic", platform::Appearance::light, "classic", std::nullopt, false, true,
       QRectF(-10, -10, 80, 70)},
      {"no-icon", {minimizedPlaceholder, anotherSpacePlaceholder}, "system", platform::Appearance::light, "classic",
       std::nullopt, false, false},
  };
  bool allWritten = true;
  // Every snapshot is rendered even after a failure; the exit status is 1 if any file was not
  // written.
  for (const Snapshot& snapshot : snapshots) allWritten = render(snapshot) && allWritten;
  return allWritten ? 0 : 1;
}
