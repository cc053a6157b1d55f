#pragma once

namespace lumora::app {

// What a card asks the panel controller to do; the last two come only from swipe gestures.
enum class WindowAction { close, minimize, zoom, swipeMinimize, swipeRestoreOrMaximize };

}  // namespace lumora::app
