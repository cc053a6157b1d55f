// Renders the update window's content in each state to <folder>/update-<state>.png (the folder is
// the first argument; /tmp/update-shots without one).

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <string>

#include "app/shell/update/update_dialog.h"
#include "platform/platform.h"
#include "platform/sim/sim_desktop.h"
#include "runtime/virtual_runtime.h"

namespace {

namespace app = lumora::app;
namespace state = lumora::app::update_state;

const app::AppcastItem kItem{"Lumora 2 1.2",
                             "1.2.0",
                             "1.2",
                             "",
                             "https://brightwell.software/lumora2/notes/1.2.html",
                             "https://brightwell.software/lumora2/Lumora2-1.2.0.tar.gz",
                             18'400'000,
                             ""};

const char* kNotes =
    "<h2>Lumora 2 1.2</h2>"
    "<p>This release makes previews faster and fixes several problems.</p>"
    "<ul><li>Thumbnails of minimized windows load twice as fast.</li>"
    "<li>The preview panel follows a Dock on the left or right edge.</li>"
    "<li>Swiping down over a card minimizes its window again after waking from sleep.</li>"
    "<li>The settings window remembers its last pane.</li></ul>";

struct Shot {
  const char* name;
  app::UpdaterState state;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  lumora::runtime::VirtualRuntime virtualTime;
  lumora::runtime::ScopedRuntime runtimeScope(virtualTime);
  lumora::platform::sim::SimDesktop desktop;
  lumora::platform::ScopedPlatform platformScope(desktop);

  app::Updater::Settings settings;
  settings.currentVersion = "1.1";
  app::Updater updater(settings);
  app::UpdateDialog dialog(updater, {[] {}, [] {}, {}});
  dialog.show();

  const Shot shots[] = {
      {"checking", state::Checking{}},
      {"up-to-date", state::UpToDate{"1.1"}},
      {"available", state::Available{kItem, {app::ReleaseNotes::Status::loaded, kNotes, true}}},
      {"available-loading-notes", state::Available{kItem, {app::ReleaseNotes::Status::loading}}},
      {"downloading", state::Downloading{kItem, 7'300'000, 18'400'000}},
      {"ready-to-install", state::ReadyToInstall{kItem, "/home/me/.cache/lumora2/updates/Lumora2-1.2.0.tar.gz"}},
      {"installing", state::Installing{kItem}},
      {"installed", state::Installed{kItem}},
      {"shown-in-folder", state::ShownInFolder{kItem, "/home/me/.cache/lumora2/updates"}},
      {"error", state::Failed{"The update server did not answer within 30 seconds."}},
      {"error-signature",
       state::Failed{"The update's signature does not match this build's signing key. The download was deleted."}},
      {"error-feed-signature",
       state::Failed{"The update feed was refused: its signature could not be loaded from "
                     "https://brightwell.software/lumora2/appcast.xml.sig. The update server answered with HTTP "
                     "status 404 (Not Found)."}},
      {"error-package-refused",
       state::Failed{"The update package was refused: the symbolic link \"./lib\" points outside the folder (to "
                     "\"/usr/lib/x86_64-linux-gnu\")."}},
      {"error-plain-http",
       state::Failed{"This build of Lumora 2 checks for updates over plain http "
                     "(http://brightwell.software/lumora2/appcast.xml), which anyone on the network could alter; "
                     "updates come only over https."}},
  };
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/update-shots");
  QDir().mkpath(folder);
  bool allWritten = true;
  for (const Shot& shot : shots) {
    dialog.present(shot.state);
    const QString path = QStringLiteral("%1/update-%2.png").arg(folder, shot.name);
    const bool written = dialog.grab().save(path);
    std::printf("%s%s\n", written ? "" : "could not write ", path.toStdString().c_str());
    allWritten = allWritten && written;
  }
  return allWritten ? 0 : 1;
}
