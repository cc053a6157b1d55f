#include "app/preview/views/panel_style.h"

#include <QGuiApplication>

#include "platform/platform.h"

namespace lumora::app {

using Theme = AppSettings::PanelTheme;

platform::Appearance PanelThemeColorScheme::appearance(platform::Appearance desktop) const {
  switch (theme_) {
    case Theme::light: return platform::Appearance::light;
    case Theme::dark:
    case Theme::classic: return platform::Appearance::dark;
    case Theme::system: break;
  }
  return desktop;
}

// Primary is plain black on light and plain white on dark; the blue is the system's in each.
PanelColors PanelColors::forAppearance(platform::Appearance appearance) {
  if (appearance == platform::Appearance::dark) return {QColor(255, 255, 255), QColor(10, 132, 255)};
  return {QColor(0, 0, 0), QColor(0, 122, 255)};
}

PanelColors PanelColors::forTheme(Theme theme) {
  const platform::Appearance desktop = platform::current().ownApplication().effectiveAppearance();
  return forAppearance(PanelThemeColorScheme(theme).appearance(desktop));
}

QColor PanelColors::withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

// The platform's materials blur what lies behind the panel; without that blur they become
// translucent fills, opaque enough to keep the cards readable over a busy desktop: the
// ultra-thin material at 80 % (a near-white on light, a near-black on dark), the regular
// material at 94 % of a light grey (the light theme is always light).
PanelBackground PanelBackground::forTheme(Theme theme, const PanelColors& colors) {
  const auto at = PanelColors::withOpacity;
  switch (theme) {
    case Theme::light: return {at(QColor(246, 246, 246), 0.94), blackAt(0.18), 1};
    case Theme::dark: return {blackAt(0.72), whiteAt(0.12), 1};
    case Theme::classic: return {blackAt(0.85), whiteAt(0.95), 3};
    case Theme::system: break;
  }
  const bool dark = colors.primary.lightness() > 127;
  return {dark ? at(QColor(36, 36, 40), 0.8) : at(QColor(250, 250, 252), 0.8), colors.primaryAt(0.12), 1};
}

QFont panelFont(int pointSize, QFont::Weight weight) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(pointSize);
  font.setWeight(weight);
  return font;
}

}  // namespace lumora::app
