/*
 * Checks and runs single GET requests for the updater. UpdateOrigin::refusal judges an address
 * against the feed's host, port and scheme: the first address in the constructor, and each
 * redirect in redirected(). The request leaves each redirect for the transfer to approve. Its
 * connections live on context_, so they end with the transfer. Headers, accepted body data and
 * approved redirects re-arm the answer timer, and readyRead counts and forwards body bytes. A
 * failure aborts the reply, so finished() reports it once through onFinished.
 */
#include "app/shell/update/update_transfer.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "app/shell/update/update_error.h"
#include "runtime/runtime.h"

namespace lumora::app {
namespace {

// Enough for any honest chain (http to https, a moved folder).
constexpr int kMaxRedirects = 5;

// 0: not an address for updates; then http, then the stronger https.
int schemeStrength(const QString& scheme) {
  if (scheme == "http") return 1;
  if (scheme == "https") return 2;
  return 0;
}

// Only 2xx counts; a 1xx or 3xx status that reaches here is treated like an error.
bool isSuccess(int status) { return status >= 200 && status < 300; }

int effectivePort(const QUrl& url) { return url.port(url.scheme() == "https" ? 443 : 80); }

// The feed's own port, or the move from plain http on its usual port to https on its usual port.
bool isFeedPort(const QUrl& url, const QUrl& feed) {
  if (effectivePort(url) == effectivePort(feed)) return true;
  // Example: an http feed on its usual port and an https address on its usual port have ports 80
  // and 443, yet pass here; https on port 8443 against that feed has an explicit port and is
  // refused.
  return url.port() == -1 && feed.port() == -1 && url.scheme() == "https" && feed.scheme() == "http";
}

}  // namespace

bool isWebAddress(const QUrl& url) {
  return url.isValid() && schemeStrength(url.scheme()) > 0 && !url.host().isEmpty();
}

// QUrl writes every IPv4 form (127.1, 0x7f000001) as its dotted quad, the one Qt Network connects to.
bool isPlainHttpBeyondThisComputer(const QUrl& url) {
  if (url.scheme() != "http") return false;
  const QString host = url.host();
  // Compared as a name first, because QHostAddress does not resolve names; any other host name
  // counts as beyond this computer.
  if (host == QLatin1String("localhost")) return false;
  const QHostAddress address(host);
  return address.isNull() || !address.isLoopback();
}

// Checks in order: a web address, the same host ignoring case, the feed's port, no plain http off
// this computer, and no scheme weaker than the stronger of the feed and `from`.
std::optional<QString> UpdateOrigin::refusal(const QUrl& url, const QUrl& from) const {
  const int strength = schemeStrength(url.scheme());
  if (!isWebAddress(url)) return QString("it is not an http(s) address");
  if (url.host().compare(feed_.host(), Qt::CaseInsensitive) != 0) {
    return QString("updates come only from %1").arg(feed_.host());
  }
  if (!isFeedPort(url, feed_)) {
    return QString("updates come only from %1:%2").arg(feed_.host()).arg(effectivePort(feed_));
  }
  if (isPlainHttpBeyondThisComputer(url)) return QString("updates come only over https");
  const QUrl& stronger = schemeStrength(from.scheme()) > schemeStrength(feed_.scheme()) ? from : feed_;
  if (strength < schemeStrength(stronger.scheme())) return QString("updates come only over %1").arg(stronger.scheme());
  return std::nullopt;
}

UpdateTransfer::UpdateTransfer(QNetworkAccessManager& network, const UpdateOrigin& origin, const QUrl& url,
                               Limits limits, Handlers handlers)
    : origin_(origin), limits_(limits), handlers_(std::move(handlers)), answerTimer_(runtime::current().main()) {
  // The feed stands as its own `from`, so the first address must be at least as strong as the
  // feed's scheme.
  if (const auto reason = origin_.refusal(url, origin_.feed())) {
    throw UpdateError(QString("Refused to load %1: %2.").arg(url.toDisplayString(), *reason).toStdString());
  }
  QNetworkRequest request(url);
  // With UserVerifiedRedirectPolicy Qt waits at each redirect until redirectAllowed is emitted,
  // which redirected() does only after the origin accepts the target.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  // AlwaysNetwork skips any cache, so the feed, its signature and the package come from the server
  // each time.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  reply_ = network.get(request);
  connectReply();
  // Started before any answer, so a server that never responds is caught as well.
  armAnswerTimer();
}

UpdateTransfer::~UpdateTransfer() {
  // Disconnected first so the abort below cannot reach finished() and call onFinished while the
  // transfer is being destroyed.
  QObject::disconnect(reply_, nullptr, &context_, nullptr);
  reply_->abort();
  // A handler may destroy the transfer from inside one of the reply's own signals.
  reply_->deleteLater();
}

QString UpdateTransfer::contentType() const { return reply_->header(QNetworkRequest::ContentTypeHeader).toString(); }

void UpdateTransfer::connectReply() {
  // Headers arriving count as an answer and restart the timeout.
  QObject::connect(reply_, &QNetworkReply::metaDataChanged, &context_, [this] { armAnswerTimer(); });
  QObject::connect(reply_, &QNetworkReply::readyRead, &context_, [this] { readyRead(); });
  QObject::connect(reply_, &QNetworkReply::redirected, &context_, [this](const QUrl& target) { redirected(target); });
  QObject::connect(reply_, &QNetworkReply::finished, &context_, [this] { finished(); });
}

void UpdateTransfer::armAnswerTimer() {
  answerTimer_.start(limits_.answerTimeout, [this] {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.answerTimeout).count();
    failWith(QString("The update server did not answer within %1 seconds.").arg(seconds).toStdString());
  });
}

void UpdateTransfer::readyRead() {
  const QByteArray chunk = reply_->readAll();
  // An error page is not the body asked for; finished() reports the status.
  if (!isSuccess(reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) return;
  received_ += chunk.size();
  const qint64 declared = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
  // Either the running count or the declared length can end it: with maxBytes 1000 and a declared
  // Content-Length of 2000, the first chunk fails. A missing header reads as 0 and leaves only the
  // count.
  if (received_ > limits_.maxBytes || declared > limits_.maxBytes) {
    failWith(QString("The update server sent more than the expected %1 bytes.").arg(limits_.maxBytes).toStdString());
    return;
  }
  // Bytes from an error page return earlier and do not restart the timeout.
  armAnswerTimer();
  // A copy: the handler may destroy the transfer, and with it handlers_.
  const auto onData = handlers_.onData;
  // Empty chunks are not passed on.
  if (onData && !chunk.isEmpty()) onData(chunk);
}

void UpdateTransfer::redirected(const QUrl& target) {
  // A relative Location is resolved against the current address, which also serves as `from` for
  // the scheme rule.
  const QUrl resolved = reply_->url().resolved(target);
  if (const auto reason = origin_.refusal(resolved, reply_->url())) {
    failWith(QString("Refused a redirect to %1: %2.").arg(resolved.toDisplayString(), *reason).toStdString());
    return;
  }
  armAnswerTimer();
  // Emitting the reply's own signal tells Qt to follow the redirect.
  emit reply_->redirectAllowed();
}

void UpdateTransfer::failWith(const std::string& message) {
  // Recorded before the abort, so finished() reports this message instead of the abort's own
  // error.
  failure_ = message;
  // Emits finished(), which ends the transfer.
  reply_->abort();
}

void UpdateTransfer::finished() {
  answerTimer_.cancel();
  // The handler is moved out and every handler cleared before the call: if it destroys the
  // transfer nothing of handlers_ is touched afterwards, and a second finished() would call
  // nothing.
  auto done = std::move(handlers_.onFinished);
  handlers_ = {};
  if (done) done(failure_ ? failure_ : replyError());
}

std::optional<std::string> UpdateTransfer::replyError() const {
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Status 0 means no HTTP answer came, so the network error decides; an HTTP error status wins
  // over any network error text.
  if (status != 0 && !isSuccess(status)) {
    const QString reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QString("The update server answered with HTTP status %1 (%2).").arg(status).arg(reason).toStdString();
  }
  if (reply_->error() == QNetworkReply::NoError) return std::nullopt;
  // received_ counts only bytes of a successful body, so the message tells a broken-off body from
  // a server never reached.
  const QString format =
      received_ > 0 ? "The connection to the update server broke off: %1." : "Could not reach the update server: %1.";
  return format.arg(reply_->errorString()).toStdString();
}

}  // namespace lumora::app
