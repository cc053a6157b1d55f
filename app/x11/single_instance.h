#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>
#include <optional>

namespace lumora::app {

// One Lumora per display and user. The first to start listens on a local socket in the user's
// private runtime folder; a later one hands it its request ("settings": open the settings window) and
// ends. Only that one word is understood; anything else on the socket is ignored.
class SingleInstance {
 public:
  // The socket's path for this user's session on `display` (":0"): $XDG_RUNTIME_DIR when the session
  // has one, else a folder of the user's under the temporary folder.
  static QString socketPath(const QString& display);

  enum class Outcome { first, handedOver, failed };
  // Becomes the one instance, or hands `request` to the one that runs (waiting at most 2 s for it).
  Outcome claim(const QString& path, const QString& request);
  // Requests that reach the first instance, on the main thread.
  std::function<void(const QString& request)> onRequest;
  // Why the claim failed, in words.
  const QString& failure() const { return failure_; }

  static constexpr const char* kSettingsRequest = "settings";
  static constexpr const char* kActivateRequest = "activate";

 private:
  QLocalServer server_;
  QString failure_;
};

}  // namespace lumora::app
