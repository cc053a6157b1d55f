#pragma once

#include <optional>
#include <string>

namespace lumora::app {

struct RealDesktopOptions {
  // Open the settings window once running (`lumora --settings`).
  bool openSettings = false;
};

// Why the real desktop cannot be used here, in one line for the person who started Lumora; none when
// it can be tried (an X11 session: DISPLAY set and no Wayland session).
std::optional<std::string> realDesktopUnavailable();

// Where Qt's messages go on the real desktop: standard error, a whole line each. Qt ends the process
// itself when its connection to the X server breaks; that is told in the same one line the
// backend's own loss of the server gives, once, and the process ends at once with status 1.
void realDesktopQtMessage(const std::string& line);

// Runs the application on the real X11 desktop: the window manager's windows behind the seam, the
// application's windows as top-level windows, the status item in the tray. When Lumora already runs
// on this display, hands it the request (open the settings window) and returns at once. Call with the
// QApplication made on the xcb platform. Returns the process's exit status.
int runRealDesktop(const RealDesktopOptions& options);

}  // namespace lumora::app
