#pragma once

#include <QImage>
#include <memory>

#include "platform/own_application.h"

class QMenu;

namespace lumora::app {

// The platform's menu as a Qt menu: titles, key equivalents (shown as ⌘ shortcuts), disabled
// items, separators, and each item's action on trigger.
std::unique_ptr<QMenu> makeQMenu(const platform::Menu& menu);

// How the menu looks open, for a desktop that draws it itself.
QImage menuPicture(const platform::Menu& menu);

}  // namespace lumora::app
