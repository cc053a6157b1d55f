#include "app/preview/views/preview_panel_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/preview/card_geometry.h"
#include "app/preview/views/testing/named_application.h"
#include "app/preview/views/window_control_buttons.h"
#include "app/preview/views/window_thumbnail_card.h"
#include "app/qt/sim_own_window.h"
#include "app/settings/app_settings.h"
#include "platform/sim/peripherals/sim_events.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/window_picture.h"
#include "runtime/sleep.h"
#include "runtime/virtual_runtime.h"

namespace lumora::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr runtime::Duration kLoadTime = runtime::seconds(0.1);
const QColor kImageColour(200, 40, 40);

struct Window {
  double width;
  double height;
  bool minimized = false;
  bool anotherSpace = false;
  bool active = false;
};

std::vector<WindowInfo> windowInfos(const std::vector<Window>& windows) {
  std::vector<WindowInfo> result;
  for (const Window& w : windows) {
    WindowInfo info;
    info.id = static_cast<std::uint32_t>(result.size() + 1);
    info.title = "Window " + std::to_string(info.id);
    info.frame = {{50, 50}, {w.width, w.height}};
    info.isMinimized = w.minimized;
    info.isOnAnotherSpace = w.anotherSpace;
    info.isActive = w.active;
    result.push_back(info);
  }
  return result;
}

platform::Image solidImage(const QColor& colour) {
  auto data = std::make_shared<platform::ImageData>();
  data->width = 40;
  data->height = 30;
  for (int i = 0; i < data->width * data->height; ++i) {
    data->rgba.insert(data->rgba.end(), {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                                         static_cast<std::uint8_t>(colour.blue()), 255});
  }
  return data;
}

runtime::Task<platform::Image> imageAfterLoading(platform::Image image) {
  co_await runtime::sleepFor(kLoadTime);
  co_return image;
}

int colourDistance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

std::string actionName(WindowAction action) {
  switch (action) {
    case WindowAction::close: return "close";
    case WindowAction::minimize: return "minimize";
    case WindowAction::zoom: return "zoom";
    default: return "swipe";
  }
}

class PreviewPanelViewTest : public ::testing::Test {
 protected:
  std::unique_ptr<PreviewPanelView> makeView(const std::vector<Window>& windows) {
    PanelCallbacks callbacks;
    callbacks.onSelect = [this](const WindowInfo& w) { events.push_back("select " + std::to_string(w.id)); };
    callbacks.onAction = [this](WindowAction action, const WindowInfo& w) {
      events.push_back(actionName(action) + " " + std::to_string(w.id));
    };
    callbacks.onCardHover = [this](bool hovering, const WindowInfo& w) {
      events.push_back((hovering ? "hover on " : "hover off ") + std::to_string(w.id));
    };
    ThumbnailSource thumbnails;
    thumbnails.load = [this](WindowInfo w) {
      loads.push_back(w.id);
      if (noImageFor.contains(w.id)) return imageAfterLoading(nullptr);
      const auto capture = captures.find(w.id);
      return imageAfterLoading(capture != captures.end() ? capture->second : solidImage(kImageColour));
    };
    thumbnails.filter = [this](platform::Image image, std::uint32_t id) {
      filtered.push_back(id);
      if (filterDropsImages) return platform::Image();
      return image ? image : keptImage;
    };
    const std::vector<WindowInfo> infos = windowInfos(windows);
    auto view = std::make_unique<PreviewPanelView>(app, infos, callbacks, settings, thumbnails, scaledThumbnails);
    const platform::Size size = panelSize(infos, settings.thumbnailWidth(), settings.thumbnailHeight());
    view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
    return view;
  }

  // The view as the panel window on the desktop, its top-left corner at (100, 100).
  PreviewPanelView& showOnDesktop(const std::vector<Window>& windows) {
    auto view = makeView(windows);
    PreviewPanelView& shown = *view;
    const platform::Size size{static_cast<double>(view->width()), static_cast<double>(view->height())};
    panel = ownWindows.makeWindow(std::move(view), OwnWindowStyle{QString(), false, false});
    panel->setFrame({{100, 100}, size});
    panel->orderFrontRegardless();
    runtime.advanceBy(kLoadTime);
    return shown;
  }
  void pointAt(QPointF inView) {
    desktop.eventsSim().movePointerTopLeft({100 + inView.x(), 100 + inView.y()}, 900);
    runtime.runUntilIdle();
  }
  void clickAt(QPointF inView) {
    pointAt(inView);
    desktop.eventsSim().click(platform::sim::MouseButton::left);
    runtime.runUntilIdle();
  }
  static QPointF buttonCentre(const PreviewPanelView& view, int card, WindowAction action) {
    const WindowThumbnailCard& c = view.card(card);
    return c.mapToParent(c.controlButtons().buttonRect(action).center());
  }
  static QColor pixel(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()); }

  runtime::VirtualRuntime runtime;
  runtime::ScopedRuntime runtimeScope{runtime};
  platform::sim::SimDesktop desktop;
  platform::ScopedPlatform platformScope{desktop};
  AppSettings settings{desktop.userDefaults(), desktop.loginItems()};
  platform::RunningApplicationPtr app =
      std::make_shared<testing::NamedApplication>("Numbers", platform::sim::renderIcon("numbers"));
  SimOwnWindowFactory ownWindows{desktop};
  std::unique_ptr<OwnWindow> panel;

  std::vector<std::string> events;
  std::vector<std::uint32_t> loads;
  std::vector<std::uint32_t> filtered;
  std::set<std::uint32_t> noImageFor;
  // The image the loader brings for a window, a new solid one each time for the others.
  std::map<std::uint32_t, platform::Image> captures;
  std::shared_ptr<ScaledThumbnails> scaledThumbnails = std::make_shared<ScaledThumbnails>();
  bool filterDropsImages = false;
  // What the filter gives for a missing image: the window's last sharp one, as it keeps them.
  platform::Image keptImage;
};

// W = 200, H = 130: four columns as wide as the widest card, each row as tall as its tallest,
// every card centred in its cell; the fifth card starts the second row.
TEST_F(PreviewPanelViewTest, CardsFillTheGridThePanelSizeIsComputedFor) {
  auto view = makeView({{1000, 500}, {500, 1000}, {800, 0}, {1600, 1000}, {400, 300}});
  ASSERT_EQ(view->cardCount(), 5);
  EXPECT_EQ(view->cardImageRect(0), QRect(12, 55, 200, 100));
  EXPECT_EQ(view->cardImageRect(1), QRect(291, 40, 65, 130));
  EXPECT_EQ(view->cardImageRect(2), QRect(436, 40, 200, 130));
  EXPECT_EQ(view->cardImageRect(3), QRect(648, 42, 200, 125));
  EXPECT_EQ(view->cardImageRect(4), QRect(25, 199, 173, 130));
  EXPECT_EQ(view->cardRect(4), QRect(25, 199, 173, 147)) << "the image area and the title line";
  EXPECT_EQ(view->size(), QSize(860, 358));
  EXPECT_EQ(view->cardRect(4).bottom() + 1 + kPanelPadding, view->height()) << "the last row ends 12 points above the edge";
  EXPECT_EQ(view->cardWindow(3).id, 4u);
  EXPECT_THROW(view->cardRect(5), std::out_of_range);
  EXPECT_THROW(view->cardWindow(-1), std::out_of_range);
}

TEST_F(PreviewPanelViewTest, EachCardLoadsItsImageThroughTheFilterAndDrawsItInItsImageArea) {
  auto view = makeView({{1000, 500}, {500, 1000}});
  EXPECT_FALSE(view->cardShowsImage(0));
  runtime.advanceBy(kLoadTime);
  EXPECT_THAT(loads, ElementsAre(1, 2));
  EXPECT_THAT(filtered, ElementsAre(1, 2));
  ASSERT_TRUE(view->cardShowsImage(0));
  ASSERT_TRUE(view->cardShowsImage(1));

  const QImage picture = view->grab().toImage();
  for (int card = 0; card < 2; ++card) {
    const QRect area = view->cardImageRect(card);
    // Inside the rounded corners and the outline the image is drawn as it is; beside the area it is not.
    const QPointF corner(8, 8);
    for (const QPointF inside : {QPointF(area.center()), area.topLeft() + corner, area.bottomRight() - corner}) {
      EXPECT_LE(colourDistance(pixel(picture, inside), kImageColour), 3) << "card " << card;
    }
    for (const QPointF beside : {QPointF(area.topLeft()) - QPointF(4, -20), area.topRight() + QPointF(4, 20),
                                 area.bottomLeft() + QPointF(20, 8)}) {
      EXPECT_GT(colourDistance(pixel(picture, beside), kImageColour), 60) << "card " << card;
    }
  }
}

// The filter is asked about every load, a missing image too: it decides what the card shows.
TEST_F(PreviewPanelViewTest, NoImageFromTheLoaderOrTheFilterLeavesTheCardWithoutOne) {
  noImageFor = {1};
  filterDropsImages = true;
  auto view = makeView({{1000, 500}, {500, 1000}});
  runtime.advanceBy(kLoadTime);
  EXPECT_THAT(filtered, ElementsAre(1, 2));
  EXPECT_FALSE(view->cardShowsImage(0));
  EXPECT_FALSE(view->cardShowsImage(1));
}

// A capture that yields nothing shows the image the filter kept for the window (its last sharp
// one) rather than the spinner.
TEST_F(PreviewPanelViewTest, ACardWithoutACaptureShowsTheImageTheFilterKept) {
  const QColor kept(40, 160, 60);
  keptImage = solidImage(kept);
  noImageFor = {1};
  auto view = makeView({{1000, 500}});
  runtime.advanceBy(kLoadTime);
  EXPECT_THAT(filtered, ElementsAre(1));
  ASSERT_TRUE(view->cardShowsImage(0));
  EXPECT_LE(colourDistance(pixel(view->grab().toImage(), view->cardImageRect(0).center()), kept), 3);
}

// The image of the old size goes when the reload for a new size brings none: the spinner shows
// again instead of a picture stretched to the new size.
TEST_F(PreviewPanelViewTest, AReloadForANewSizeThatBringsNoImageTakesTheOldOneAway) {
  auto view = makeView({{1000, 500}});
  runtime.advanceBy(kLoadTime);
  ASSERT_TRUE(view->cardShowsImage(0));
  noImageFor = {1};
  settings.setThumbnailWidth(300);
  runtime.advanceBy(kLoadTime);
  EXPECT_EQ(loads.size(), 2u);
  EXPECT_FALSE(view->cardShowsImage(0));
}

// A rebuilt panel's card finds its capture scaled already; a new capture of the window is scaled
// and shown, never the older capture's scale.
TEST_F(PreviewPanelViewTest, ARebuiltCardKeepsTheScaleOfItsCaptureAndShowsANewCaptureAnew) {
  const QColor fresh(40, 60, 200);
  captures[1] = solidImage(kImageColour);
  auto first = makeView({{1000, 500}});
  runtime.advanceBy(kLoadTime);
  const QSize pixels = first->cardImageRect(0).size();
  const QImage kept = scaledThumbnails->find(1, captures[1], pixels, 1.0);
  ASSERT_FALSE(kept.isNull()) << "the card's scale is kept";

  auto rebuilt = makeView({{1000, 500}});
  runtime.advanceBy(kLoadTime);
  EXPECT_EQ(scaledThumbnails->find(1, captures[1], pixels, 1.0).cacheKey(), kept.cacheKey())
      << "the same capture at the same size is not scaled again";
  EXPECT_LE(colourDistance(pixel(rebuilt->grab().toImage(), rebuilt->cardImageRect(0).center()), kImageColour), 3);

  captures[1] = solidImage(fresh);
  auto recaptured = makeView({{1000, 500}});
  runtime.advanceBy(kLoadTime);
  EXPECT_LE(colourDistance(pixel(recaptured->grab().toImage(), recaptured->cardImageRect(0).center()), fresh), 3);
}

TEST_F(PreviewPanelViewTest, ACardGoneBeforeItsImageArrivesIsLeftAlone) {
  auto view = makeView({{1000, 500}});
  runtime.advanceBy(kLoadTime / 2);
  view.reset();
  runtime.advanceBy(kLoadTime);
  EXPECT_THAT(loads, ElementsAre(1));
  EXPECT_THAT(filtered, IsEmpty());
}

TEST_F(PreviewPanelViewTest, AMinimizedWindowsImageIsDimmedAndCarriesTheBadgeInItsCorner) {
  auto view = makeView({{1000, 500}, {1000, 500, true}});
  runtime.advanceBy(kLoadTime);
  const QImage picture = view->grab().toImage();
  const QRect normal = view->cardImageRect(0);
  const QRect minimized = view->cardImageRect(1);
  EXPECT_LE(colourDistance(pixel(picture, normal.center()), kImageColour), 3);
  EXPECT_GT(colourDistance(pixel(picture, minimized.center()), kImageColour), 40) << "drawn at 0.65";
  // The badge's capsule, 6 points in from the bottom-right corner: dark over the image.
  const QPointF inBadge = QPointF(minimized.bottomRight()) - QPointF(8, 15);
  EXPECT_LT(pixel(picture, inBadge).lightness(), pixel(picture, minimized.center()).lightness() - 40);
  const QPointF sameSpotOnNormal = QPointF(normal.bottomRight()) - QPointF(8, 15);
  EXPECT_LE(colourDistance(pixel(picture, sameSpotOnNormal), kImageColour), 3);
}

// Without an image: a dark veil for a minimized window, a blue tint for one on another Space, the
// spinner otherwise. With an image, a window on another Space shows it plainly.
TEST_F(PreviewPanelViewTest, WithoutAnImageMinimizedAndOtherSpaceWindowsShowTheirPlaceholders) {
  noImageFor = {1, 2, 3};
  auto view = makeView({{1000, 500, true}, {1000, 500, false, true}, {1000, 500}, {1000, 500, false, true}});
  runtime.advanceBy(kLoadTime);
  const QImage picture = view->grab().toImage();
  const auto corner = [&](int card) { return pixel(picture, view->cardImageRect(card).topLeft() + QPointF(12, 12)); };
  const QColor loading = corner(2);
  EXPECT_LT(corner(0).lightness(), loading.lightness() - 30);
  EXPECT_GT(corner(1).blue() - corner(1).red(), 20);
  EXPECT_LT(std::abs(loading.blue() - loading.red()), 8);
  EXPECT_LE(colourDistance(pixel(picture, view->cardImageRect(3).topLeft() + QPointF(12, 12)), kImageColour), 3);
}

TEST_F(PreviewPanelViewTest, HoverFollowsThePointerFromCardToCardAndOffThePanel) {
  PreviewPanelView& view = showOnDesktop({{1000, 500}, {1000, 500}});
  const QRect first = view.cardRect(0);
  const QRect second = view.cardRect(1);

  pointAt(first.center());
  EXPECT_TRUE(view.cardIsHovered(0));
  pointAt(QPointF(first.center().x(), first.bottom() - 2));  // over its title
  pointAt(second.center());
  pointAt(QPointF(second.left() - 6, second.center().y()));  // the gap between the cards
  pointAt(QPointF(second.left() - 2, second.center().y()));  // just beside the card
  EXPECT_FALSE(view.cardIsHovered(1));
  pointAt(second.center());
  pointAt(QPointF(second.center().x(), -40));  // off the panel
  EXPECT_THAT(events, ElementsAre("hover on 1", "hover off 1", "hover on 2", "hover off 2", "hover on 2", "hover off 2"));
  EXPECT_FALSE(view.cardIsHovered(1));
}

// The toolkit sends an enter to a widget that appears under a resting pointer, as cards rebuilt by a
// refresh do: that shows no hover until the pointer moves.
TEST_F(PreviewPanelViewTest, AnEnterWithoutAMoveHoversNoCard) {
  PreviewPanelView& view = showOnDesktop({{1000, 500}});
  const QPointF centre = view.cardRect(0).center();
  QWidget* card = view.childAt(centre.toPoint());
  ASSERT_NE(card, nullptr);
  const QPointF inCard = card->mapFrom(&view, centre);

  QEnterEvent enter(inCard, inCard, inCard);
  QCoreApplication::sendEvent(card, &enter);
  EXPECT_FALSE(view.cardIsHovered(0));
  EXPECT_THAT(events, IsEmpty());

  pointAt(centre);
  EXPECT_TRUE(view.cardIsHovered(0));
  EXPECT_THAT(events, ElementsAre("hover on 1"));
}

// A click anywhere on a card selects its window; a click on one of the hovered card's buttons
// acts on the window and selects nothing; a click between two buttons is a click on the card.
TEST_F(PreviewPanelViewTest, AClickSelectsTheCardAndAButtonActsWithoutSelecting) {
  for (const char* style : {"classic", "trafficLight"}) {
    settings.setControlButtonStyleRaw(style);
    PreviewPanelView& view = showOnDesktop({{1000, 500}, {1000, 500}});
    clickAt(view.cardRect(0).center());
    for (const WindowAction action : {WindowAction::close, WindowAction::minimize, WindowAction::zoom}) {
      pointAt(view.cardRect(1).center());
      clickAt(buttonCentre(view, 1, action));
    }
    const QPointF close = buttonCentre(view, 1, WindowAction::close);
    const QPointF minimize = buttonCentre(view, 1, WindowAction::minimize);
    clickAt((close + minimize) / 2);
    std::erase_if(events, [](const std::string& e) { return e.starts_with("hover"); });
    EXPECT_THAT(events, ElementsAre("select 1", "close 2", "minimize 2", "zoom 2", "select 2")) << style;
    events.clear();
  }
}

TEST_F(PreviewPanelViewTest, TrafficLightSymbolsShowOnlyOverTheClusterClassicSymbolsAlways) {
  const struct {
    const char* style;
    bool overCluster;
    bool symbolShown;
  } cases[] = {{"trafficLight", false, false}, {"trafficLight", true, true}, {"classic", false, true},
               {"classic", true, true}, {"anything else", false, true}};
  for (const auto& c : cases) {
    settings.setControlButtonStyleRaw(c.style);
    PreviewPanelView& view = showOnDesktop({{1000, 500}});
    pointAt(view.cardRect(0).center());
    runtime.advanceBy(runtime::seconds(0.5));
    if (c.overCluster) pointAt(buttonCentre(view, 0, WindowAction::minimize));
    runtime.advanceBy(runtime::seconds(0.5));
    const QPointF close = buttonCentre(view, 0, WindowAction::close);
    EXPECT_EQ(view.card(0).controlButtons().isClusterHovered(), c.overCluster) << c.style;
    const QImage picture = view.grab().toImage();
    // The cross's middle is dark; a disc without its symbol is light there.
    EXPECT_EQ(pixel(picture, close).lightness() < 110, c.symbolShown) << c.style << " " << c.overCluster;
  }
}

TEST_F(PreviewPanelViewTest, SettingChangesApplyAtOnceAndReloadImagesOnlyForANewSize) {
  auto view = makeView({{1000, 500}});
  runtime.advanceBy(kLoadTime);
  settings.setControlButtonStyleRaw("trafficLight");
  settings.setPanelThemeRaw("dark");
  EXPECT_EQ(view->card(0).controlButtons().style(), AppSettings::WindowControlButtonStyle::trafficLight);
  EXPECT_EQ(loads.size(), 1u);

  settings.setThumbnailWidth(300);
  EXPECT_EQ(view->cardImageRect(0), QRect(12, 40, 260, 130));
  runtime.advanceBy(kLoadTime);
  EXPECT_EQ(loads.size(), 2u);
  EXPECT_TRUE(view->cardShowsImage(0));
}

// Dark and classic are dark, light is light, system (and anything unknown) follows the desktop.
TEST_F(PreviewPanelViewTest, TheBackgroundFollowsTheThemesColourScheme) {
  const struct {
    const char* theme;
    platform::Appearance desktop;
    bool dark;
  } cases[] = {{"system", platform::Appearance::light, false}, {"system", platform::Appearance::dark, true},
               {"neon", platform::Appearance::dark, true},      {"light", platform::Appearance::dark, false},
               {"dark", platform::Appearance::light, true},     {"classic", platform::Appearance::light, true}};
  for (const auto& c : cases) {
    settings.setPanelThemeRaw(c.theme);
    desktop.ownApplicationSim().setEffectiveAppearance(c.desktop);
    auto view = makeView({{1000, 500}});
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(128, 128, 128));
    view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor inPadding = pixel(picture, QPointF(6, view->height() / 2.0));
    EXPECT_EQ(inPadding.lightness() < 100, c.dark) << c.theme << " " << inPadding.lightness();
    const QColor onOutline = pixel(picture, QPointF(1, view->height() / 2.0));
    EXPECT_EQ(onOutline.lightness() > inPadding.lightness() + 100, std::string(c.theme) == "classic")
        << "only the classic theme has the bright outline";
  }
}

}  // namespace
}  // namespace lumora::app
