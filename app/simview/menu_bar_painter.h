#pragma once

#include <optional>

#include <QPainter>
#include <QString>

#include "app/simview/desktop_pictures.h"
#include "platform/geometry.h"
#include "runtime/clock.h"

namespace lumora::app {

// What one display's menu bar shows.
struct MenuBarContent {
  QString applicationName;  // the frontmost application; empty: only the system's glyph
  QString clock;
  std::optional<StatusItemPicture> statusItem;  // drawn when its frame lies in this bar
};

// Paints the menu bar along the top of `display` (top-left global coordinates).
void paintMenuBar(QPainter& painter, const platform::Rect& display, const MenuBarContent& content);

// The clock as the menu bar shows it ("Sat 1 Mar 09:15"). The simulated desktop keeps UTC, so a
// screenshot reads the same on every machine.
QString menuBarClockText(runtime::WallTime time);

// The clock text now: the current runtime's wall clock, else the machine's.
QString currentMenuBarClockText();

}  // namespace lumora::app
