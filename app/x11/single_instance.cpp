/*
 * Lets the first process on a display listen on a user-only local socket and makes later ones hand
 * it a one-line request instead. claim tries to connect first; when no one answers, it removes the
 * path as stale and listens. Each connection's first line reaches onRequest when it is one of the
 * two known requests.
 */
#include "app/x11/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>

namespace lumora::app {
namespace {

constexpr int kHandOverMilliseconds = 2000;
constexpr qint64 kLongestRequest = 64;

QString safeDisplay(QString display) {
  for (QChar& c : display) {
    // Every character but letters, digits, '.' and '_' becomes '_', so ":0" gives
    // "lumora2-_0.socket".
    if (!c.isLetterOrNumber() && c != '.' && c != '_') c = '_';
  }
  return display;
}

}  // namespace

QString SingleInstance::socketPath(const QString& display) {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists()) {
    folder = QDir::tempPath() + "/lumora2-" + QString::number(::getuid());
    QDir().mkpath(folder);
    // The fallback folder is restricted to its owner.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return folder + "/lumora2-" + safeDisplay(display) + ".socket";
}

SingleInstance::Outcome SingleInstance::claim(const QString& path, const QString& request) {
  QLocalSocket other;
  other.connectToServer(path);
  if (other.waitForConnected(kHandOverMilliseconds)) {
    other.write(request.toUtf8() + '\n');
    other.waitForBytesWritten(kHandOverMilliseconds);
    other.disconnectFromServer();
    return Outcome::handedOver;
  }
  // Nobody answers: a socket left by a process that ended goes.
  QLocalServer::removeServer(path);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(path)) {
    failure_ = server_.errorString();
    return Outcome::failed;
  }
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
      QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
      QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
        if (!peer->canReadLine()) {
          // A peer that has sent more than 64 bytes without a full line is cut off; otherwise the
          // handler waits for more.
          if (peer->bytesAvailable() > kLongestRequest) peer->abort();
          return;
        }
        const QString line = QString::fromUtf8(peer->readLine(kLongestRequest)).trimmed();
        if ((line == kSettingsRequest || line == kActivateRequest) && onRequest) onRequest(line);
        // One request per connection: the server disconnects after the first line.
        peer->disconnectFromServer();
      });
    }
  });
  return Outcome::first;
}

}  // namespace lumora::app
