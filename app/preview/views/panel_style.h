#pragma once

#include <QColor>
#include <QFont>

#include "app/settings/app_settings.h"
#include "platform/own_application.h"

namespace lumora::app {

// The appearance a panel theme gives the panel's views: dark and classic are always dark, light
// is always light, and system follows the desktop.
class PanelThemeColorScheme {
 public:
  explicit PanelThemeColorScheme(AppSettings::PanelTheme theme) : theme_(theme) {}
  platform::Appearance appearance(platform::Appearance desktop) const;

 private:
  AppSettings::PanelTheme theme_;
};

// The colours the panel's views draw with in one appearance.
struct PanelColors {
  QColor primary;  // text, and the faint fills and lines drawn in it
  QColor accent;   // the system blue: outlines and glow of hovered and active cards, tints

  static PanelColors forAppearance(platform::Appearance appearance);
  // The colours of `theme` on the current desktop (its appearance read now).
  static PanelColors forTheme(AppSettings::PanelTheme theme);
  QColor primaryAt(double opacity) const { return withOpacity(primary, opacity); }
  QColor accentAt(double opacity) const { return withOpacity(accent, opacity); }
  static QColor withOpacity(QColor color, double opacity);
};

// What the panel is painted on: a rounded rectangle filled and outlined by theme. The outline is
// drawn within the shape, so that the panel's edge does not cut it.
struct PanelBackground {
  QColor fill;
  QColor outline;
  double outlineWidth = 1;

  static PanelBackground forTheme(AppSettings::PanelTheme theme, const PanelColors& colors);
};

inline QColor blackAt(double opacity) { return PanelColors::withOpacity(QColor(0, 0, 0), opacity); }
inline QColor whiteAt(double opacity) { return PanelColors::withOpacity(QColor(255, 255, 255), opacity); }

// The system font at a size in points (one point is one pixel of the panel) and a weight.
QFont panelFont(int pointSize, QFont::Weight weight);

}  // namespace lumora::app
