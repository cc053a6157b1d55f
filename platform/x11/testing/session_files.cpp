/*
 * Builds, as strings, the text of the files a test session writes out: a tint2 panel configuration
 * and plank dock settings shaped by the options' dock edge, autohide and systray choices, a
 * session bus configuration for a given socket, and a desktop entry with an SVG icon for the test
 * client. Each function only returns the whole file's text and touches nothing else.
 */
#include "platform/x11/testing/session_files.h"

namespace lumora::platform::x11::testing::session_files {

std::string tint2Config(const XSessionOptions& options) {
  // The dock edge picks one of two layouts: left gives a vertical panel 44 pixels thick along the
  // whole left side, any other edge a horizontal panel 36 pixels high across the bottom.
  const bool left = options.dockEdge == DockEdge::left;
  // The three backgrounds are numbered by the order they appear in, and the panel_background_id
  // and task_*_background_id lines below refer to them by that number.
  std::string config =
      "# Written by the Lumora test session.\n"
      "# Background 1: the panel\n"
      "rounded = 0\n"
      "border_width = 0\n"
      "background_color = #202020 100\n"
      "border_color = #000000 0\n"
      "# Background 2: a task button\n"
      "rounded = 3\n"
      "border_width = 1\n"
      "background_color = #505050 100\n"
      "border_color = #909090 100\n"
      "# Background 3: the active task's button\n"
      "rounded = 3\n"
      "border_width = 1\n"
      "background_color = #3a6ea5 100\n"
      "border_color = #a0c8ff 100\n"
      "\n";
  // panel_items lists the panel's parts in order: T is the task bar alone and TS adds a system
  // tray after it, which is why the systray section further down is written only in that case.
  config += std::string("panel_items = ") + (options.tint2Systray ? "TS" : "T") + "\n";
  config += left ? "panel_position = center left vertical\npanel_size = 100% 44\n"
                 : "panel_position = bottom center horizontal\npanel_size = 100% 36\n";
  // Without padding tint2 never publishes the first button's _NET_WM_ICON_GEOMETRY: the button
  // starts at the panel's origin and is published only when its place changes.
  config +=
      "panel_padding = 4 2 4\n"
      "panel_background_id = 1\n"
      "panel_layer = top\n"
      "panel_monitor = all\n"
      "panel_dock = 0\n"
      "wm_menu = 0\n"
      "strut_policy = follow_size\n"
      "panel_window_name = tint2\n"
      "disable_transparency = 1\n"
      "mouse_effects = 0\n"
      "startup_notifications = 0\n";
  // With autohide the panel appears as soon as the pointer reaches it, hides 0.2 seconds after it
  // leaves, and keeps a 4-pixel strip showing.
  config += options.dockAutohide
                ? "autohide = 1\nautohide_show_timeout = 0\nautohide_hide_timeout = 0.2\nautohide_height = 4\n"
                : "autohide = 0\n";
  config +=
      "\n"
      "taskbar_mode = single_desktop\n"
      "taskbar_hide_different_monitor = 1\n"
      "taskbar_name = 0\n"
      "task_text = 1\n"
      "task_icon = 1\n"
      "task_centered = 0\n"
      "task_tooltip = 0\n"
      "task_maximum_size = 180 40\n"
      "task_padding = 4 2 4\n"
      "task_font = DejaVu Sans 9\n"
      "task_font_color = #ffffff 100\n"
      "task_background_id = 2\n"
      "task_active_background_id = 3\n"
      "task_iconified_background_id = 2\n"
      "task_urgent_background_id = 2\n"
      "mouse_left = toggle_iconify\n"
      "mouse_middle = none\n"
      "mouse_right = none\n";
  if (options.tint2Systray) {
    config +=
        "\n"
        "systray_padding = 2 4 2\n"
        "systray_background_id = 0\n"
        "systray_sort = ascending\n"
        "systray_icon_size = 24\n"
        "systray_monitor = 1\n";
  }
  return config;
}

// Plank reads this group under its dock1 path; hide-mode is auto only when dockAutohide is set,
// and the empty dock-items array (GVariant text for an empty string array) pins no launcher, so
// only running applications show.
std::string plankSettings(const XSessionOptions& options) {
  return std::string("[net/launchpad/plank/docks/dock1]\n") +
         "position='" + (options.dockEdge == DockEdge::left ? "left" : "bottom") + "'\n" +
         "hide-mode='" + (options.dockAutohide ? "auto" : "none") + "'\n" +
         "pinned-only=false\n"
         "current-workspace-only=false\n"
         "show-dock-item=false\n"
         "zoom-enabled=false\n"
         "tooltips-enabled=false\n"
         "icon-size=48\n"
         "dock-items=@as []\n";
}

// The default policy lets every connection send to, own and eavesdrop on any name, so test
// processes can claim and watch names without further setup.
std::string sessionBusConfig(const std::filesystem::path& socket) {
  // No <servicedir>: nothing is activated, so every process on the bus is one the session started.
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket.string() +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

// Exec and Icon take the paths exactly as given; the Categories and Terminal lines keep the entry
// an ordinary visible application.
std::string testClientDesktopEntry(const std::filesystem::path& executable, const std::filesystem::path& icon) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=X Test Client\n"
         "Comment=Windows of known titles, sizes and colours for tests\n"
         "Exec=" +
         executable.string() +
         "\n"
         "Icon=" +
         icon.string() +
         "\n"
         "StartupWMClass=LumoraXTestClient\n"
         "Terminal=false\n"
         "Categories=Development;\n";
}

std::string testClientIcon() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
         "  <rect x=\"4\" y=\"4\" width=\"56\" height=\"56\" rx=\"12\" fill=\"#2a5db0\"/>\n"
         "  <rect x=\"14\" y=\"14\" width=\"16\" height=\"16\" fill=\"#ff8000\"/>\n"
         "  <rect x=\"34\" y=\"14\" width=\"16\" height=\"16\" fill=\"#30c060\"/>\n"
         "  <rect x=\"14\" y=\"34\" width=\"36\" height=\"16\" fill=\"#ffffff\"/>\n"
         "</svg>\n";
}

}  // namespace lumora::platform::x11::testing::session_files
