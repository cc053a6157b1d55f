#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QTcpServer>

#include "runtime/virtual_runtime.h"

class QTcpSocket;

namespace lumora::app::testing {

// A small HTTP/1.1 server on 127.0.0.1 for tests, answering GET requests from a table of routes;
// nothing leaves the machine. It lives on Qt's event loop, so a test turns that loop (spinUntil)
// while a request is under way.
class LoopbackHttpServer {
 public:
  struct Response {
    int status = 200;
    QByteArray body = {};
    QByteArray contentType = "application/octet-stream";
    // Extra header lines ("Location", …).
    std::vector<std::pair<QByteArray, QByteArray>> headers = {};
    // The Content-Length sent; none: the body's. A longer one makes the answer end early.
    std::optional<qint64> declaredLength = {};
    // Reads the request and never answers.
    bool silent = false;
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "http://127.0.0.1:<port><path>".
  QString url(const QString& path) const;
  quint16 port() const { return server_.serverPort(); }
  // Paths without a route answer 404.
  void route(const QString& path, Response response) { routes_[path] = std::move(response); }
  // Every request's path, in order of arrival.
  const std::vector<QString>& requests() const { return requests_; }

 private:
  void accept();
  void read(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const Response& response) const;

  QTcpServer server_;
  std::map<QString, Response> routes_;
  std::map<QTcpSocket*, QByteArray> pending_;
  std::vector<QString> requests_;
};

// Turns Qt's event loop and runs the runtime's due work until `done` holds. The guard only stops a
// broken test from hanging; false when it ran out.
bool spinUntil(runtime::VirtualRuntime& runtime, const std::function<bool()>& done,
               std::chrono::milliseconds guard = std::chrono::seconds(20));

}  // namespace lumora::app::testing
