#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include "runtime/clock.h"
#include "runtime/one_shot_timer.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace lumora::app {

// An http or https address with a host.
bool isWebAddress(const QUrl& url);
// Plain http to any host but this computer's loopback address (127.0.0.0/8, ::1, "localhost"):
// anyone on the network could alter what it brings, so updates never travel that way.
bool isPlainHttpBeyondThisComputer(const QUrl& url);

// Where update traffic may go: the configured feed's host, over its scheme or a stronger one
// (http, then https), and plain http only on this computer. Every address, the redirects'
// included, is checked against it.

class UpdateOrigin {
 public:
  explicit UpdateOrigin(QUrl feed) : feed_(std::move(feed)) {}
  // None when `url` may be loaded after `from` (the address that led to it), else the reason in
  // words for the person using the application.
  std::optional<QString> refusal(const QUrl& url, const QUrl& from) const;
  const QUrl& feed() const { return feed_; }

 private:
  QUrl feed_;
};

// One GET from the update server on Qt Network, bounded three ways: it must stay on the origin
// (redirects elsewhere end it), it may bring at most `maxBytes`, and the server must not fall
// silent for `answerTimeout` (measured by a runtime timer on the main executor, so virtual time
// drives it in tests). Main thread only.
//
// Handlers are called from Qt's event loop. Each call is the last thing the transfer does in that
// turn, so a handler may destroy the transfer; destroying it stops everything without calling
// `onFinished`.
class UpdateTransfer {
 public:
  struct Limits {
    std::int64_t maxBytes = 0;
    runtime::Duration answerTimeout{};
  };
  struct Handlers {
    // The body, in pieces, only from a successful answer.
    std::function<void(const QByteArray& chunk)> onData;
    // None on success, else the failure for the person using the application.
    std::function<void(std::optional<std::string> error)> onFinished;
  };

  // Throws UpdateError when the origin refuses `url`.
  UpdateTransfer(QNetworkAccessManager& network, const UpdateOrigin& origin, const QUrl& url, Limits limits,
                 Handlers handlers);
  ~UpdateTransfer();
  UpdateTransfer(const UpdateTransfer&) = delete;
  UpdateTransfer& operator=(const UpdateTransfer&) = delete;

  // The body's type as the server declared it ("text/html; charset=utf-8").
  QString contentType() const;

 private:
  void connectReply();
  void readyRead();
  void redirected(const QUrl& target);
  void finished();
  // Ends the transfer with `message` instead of what the reply would report.
  void failWith(const std::string& message);
  void armAnswerTimer();
  std::optional<std::string> replyError() const;

  UpdateOrigin origin_;
  Limits limits_;
  Handlers handlers_;
  QNetworkReply* reply_ = nullptr;
  // Owns the connections to the reply: they end with the transfer.
  QObject context_;
  runtime::OneShotTimer answerTimer_;
  std::int64_t received_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace lumora::app
