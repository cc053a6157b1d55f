/*
 * Serves the test HTTP server. accept registers each new socket with an empty request buffer. read
 * collects bytes until the blank line that ends the headers, then looks the path up in the routes,
 * and answer writes one response and closes. pending_ holds each open socket's buffer from accept
 * until that socket disconnects, and requests_ records every path seen. spinUntil drives both Qt's
 * event loop and the virtual runtime so that tests can wait for replies.
 */
#include "app/shell/update/testing/loopback_http_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <thread>

namespace lumora::app::testing {
namespace {

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      // Any other status is still sent, with a generic phrase.
      return "Status";
  }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
  // With no port given the system picks a free one, which port() then reports.
  server_.listen(QHostAddress::LocalHost);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  for (auto& [socket, request] : pending_) {
    // abort emits disconnected at once, and its handler erases from pending_ during this loop.
    // Cutting that connection first keeps the iteration valid.
    QObject::disconnect(socket, nullptr, &server_, nullptr);
    socket->abort();
  }
}

QString LoopbackHttpServer::url(const QString& path) const {
  return QString("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LoopbackHttpServer::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    // Inserts an empty buffer, so the socket is tracked before any bytes arrive.
    pending_[socket];
    // server_ is the context object, so these handlers go away with the server.
    QObject::connect(socket, &QTcpSocket::readyRead, &server_, [this, socket] { read(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, &server_, [this, socket] {
      pending_.erase(socket);
      socket->deleteLater();
    });
  }
}

void LoopbackHttpServer::read(QTcpSocket* socket) {
  QByteArray& request = pending_[socket];
  request += socket->readAll();
  // Headers split across reads wait here for the next readyRead; a request body is never read.
  if (!request.contains("\r\n\r\n")) return;
  const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
  // For "GET /appcast.xml HTTP/1.1" the path is "/appcast.xml"; the method is not checked.
  const QString path = requestLine.size() >= 2 ? QString::fromUtf8(requestLine[1]) : QString();
  // Cleared so that a later request on the same connection starts from an empty buffer.
  request.clear();
  // Recorded before the lookup, so 404s and silent routes are listed too.
  requests_.push_back(path);
  const auto route = routes_.find(path);
  Response notFound;
  notFound.status = 404;
  notFound.body = "not found";
  const Response& response = route != routes_.end() ? route->second : notFound;
  // A silent route leaves the socket open in pending_ until the client gives up.
  if (!response.silent) answer(socket, response);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Response& response) const {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reasonPhrase(response.status) + "\r\n";
  head += "Content-Type: " + response.contentType + "\r\n";
  // With declaredLength 100 and a 10-byte body, the client sees the connection close after 10 of
  // the 100 bytes.
  head += "Content-Length: " + QByteArray::number(response.declaredLength.value_or(response.body.size())) + "\r\n";
  head += "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  socket->write(head + "\r\n" + response.body);
  // disconnectFromHost closes only after the written bytes are sent.
  socket->disconnectFromHost();
}

bool spinUntil(runtime::VirtualRuntime& runtime, const std::function<bool()>& done, std::chrono::milliseconds guard) {
  const QDeadlineTimer deadline(guard);
  // Runs first, so done may already hold without any turn of the event loop.
  runtime.runUntilIdle();
  while (!done()) {
    // The deadline is checked only between turns, so one long turn can overrun the guard.
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    runtime.runUntilIdle();
    // The network's own thread needs the core more than this loop does.
    std::this_thread::yield();
  }
  return true;
}

}  // namespace lumora::app::testing
