/*
 * Parses an RSS update feed into items and picks the newest item the running system can take. A
 * single-pass reader walks rss, then channel, then item, skipping unknown elements. It requires
 * each item's enclosure to have an http(s) url, a nonzero byte length, a parsable version and a
 * base64 signature. The first fault throws UpdateError with a line and column. Items are kept in
 * feed order for newestApplicableItem, which filters by minimum system version and keeps the
 * highest version.
 */
#include "app/shell/update/appcast.h"

#include <QUrl>
#include <QXmlStreamReader>

#include "app/shell/update/package_signature.h"
#include "app/shell/update/update_error.h"
#include "app/shell/update/update_transfer.h"
#include "app/shell/update/version_compare.h"

namespace lumora::app {
namespace {

struct Position {
  qint64 line = 0;
  qint64 column = 0;
};

// StrictMode makes QUrl reject malformed text rather than repair it.
bool isWebAddress(const QString& text) { return app::isWebAddress(QUrl(text, QUrl::StrictMode)); }

// Reads the feed in one pass; the first fault ends it with an UpdateError.
class AppcastReader {
 public:
  // Namespace processing is what gives namespaceUri its value, which isPlain and isOurs compare.
  explicit AppcastReader(const QByteArray& xml) : reader_(xml) { reader_.setNamespaceProcessing(true); }

  std::vector<AppcastItem> read() {
    // False means either no start element or a parse error. The XML error is reported first, so
    // broken input gets the parser's message.
    if (!reader_.readNextStartElement()) {
      throwIfXmlError();
      fail("it holds no element", here());
    }
    if (!isPlain("rss")) fail("its root element is <" + reader_.qualifiedName().toString() + ">, not <rss>", here());
    bool hasChannel = false;
    while (reader_.readNextStartElement()) {
      if (isPlain("channel")) {
        hasChannel = true;
        readChannel();
      } else {
        reader_.skipCurrentElement();
      }
    }
    // Whatever follows the root element must still be well formed.
    while (!reader_.atEnd()) reader_.readNext();
    throwIfXmlError();
    // A channel with no items is valid and yields an empty list.
    if (!hasChannel) fail("it has no <channel>", here());
    return std::move(items_);
  }

 private:
  // An element with a matching local name but any namespace is not plain.
  bool isPlain(const char* name) const {
    return reader_.namespaceUri().isEmpty() && reader_.name() == QLatin1String(name);
  }
  bool isOurs(const char* name) const {
    return reader_.namespaceUri() == QLatin1String(kAppcastNamespace) && reader_.name() == QLatin1String(name);
  }
  Position here() const { return {reader_.lineNumber(), reader_.columnNumber()}; }

  void throwIfXmlError() const {
    if (!reader_.hasError()) return;
    throw UpdateError(QString("The update feed is not valid XML: %1 (line %2, column %3).")
                          .arg(reader_.errorString())
                          .arg(reader_.lineNumber())
                          .arg(reader_.columnNumber())
                          .toStdString());
  }

  [[noreturn]] static void fail(const QString& fault, Position at) {
    throw UpdateError(QString("The update feed is not valid: %1 (line %2, column %3).")
                          .arg(fault)
                          .arg(at.line)
                          .arg(at.column)
                          .toStdString());
  }

  // Text of a simple element, trimmed; leaves the reader on its end.
  QString text() {
    // ErrorOnUnexpectedElement turns a child element inside a text element into an XML error,
    // which the next line throws.
    const QString value = reader_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
    throwIfXmlError();
    return value;
  }

  void readChannel() {
    while (reader_.readNextStartElement()) {
      if (isPlain("item")) {
        // Numbers run from 1 in feed order and continue across channels, because they come from
        // the shared item list.
        items_.push_back(readItem(static_cast<int>(items_.size()) + 1));
      } else {
        reader_.skipCurrentElement();
      }
    }
    throwIfXmlError();
  }

  AppcastItem readItem(int number) {
    // The item's start is used only when it lacks an enclosure; each child fault reports the
    // child's own position.
    const Position start = here();
    const QString itemName = QString("item %1").arg(number);
    AppcastItem item;
    bool hasEnclosure = false;
    while (reader_.readNextStartElement()) {
      const Position at = here();
      if (isPlain("title")) {
        item.title = text().toStdString();
      } else if (isOurs("minimumSystemVersion")) {
        const QString minimum = text();
        // The minimum is stored as text but must parse, so a malformed one fails here rather than
        // quietly excluding the item later.
        if (!Version::parse(minimum.toStdString())) {
          fail(QString("the minimum system version \"%1\" of %2 is not a version number").arg(minimum, itemName), at);
        }
        item.minimumSystemVersion = minimum.toStdString();
      } else if (isOurs("releaseNotesLink")) {
        const QString link = text();
        if (!isWebAddress(link))
          fail(QString("the release notes link of %1 is not an http(s) address").arg(itemName), at);
        item.releaseNotesLink = link.toStdString();
      } else if (isPlain("enclosure")) {
        readEnclosure(item, itemName, at);
        hasEnclosure = true;
      } else {
        reader_.skipCurrentElement();
      }
    }
    throwIfXmlError();
    if (!hasEnclosure) fail(itemName + " has no <enclosure>", start);
    return item;
  }

  void readEnclosure(AppcastItem& item, const QString& itemName, Position at) {
    const QXmlStreamAttributes attributes = reader_.attributes();
    const QString ours = QLatin1String(kAppcastNamespace);
    const QString prefix = "the enclosure of " + itemName;

    const QString url = attributes.value("url").toString().trimmed();
    if (!isWebAddress(url)) fail(prefix + " has no http(s) url", at);
    item.packageURL = url.toStdString();

    bool lengthRead = false;
    // toULongLong fails on empty, negative or non-numeric text. A zero length is refused as well.
    item.length = attributes.value("length").toString().trimmed().toULongLong(&lengthRead);
    if (!lengthRead || item.length == 0) fail(prefix + " has no length in bytes", at);

    // The version, display version and signature attributes are looked up by namespace URI, so any
    // prefix bound to it works.
    const QString version = attributes.value(ours, "version").toString().trimmed();
    if (version.isEmpty()) fail(prefix + " has no lumora:version", at);
    if (!Version::parse(version.toStdString())) {
      fail(QString("%1 has the version \"%2\", which is not a version number").arg(prefix, version), at);
    }
    item.version = version.toStdString();
    const QString shown = attributes.value(ours, "shortVersionString").toString().trimmed();
    item.displayVersion = shown.isEmpty() ? item.version : shown.toStdString();

    const QString signature = attributes.value(ours, "edSignature").toString().trimmed();
    // decodeBase64 is given kSignatureBytes as the expected size; the text, not the decoded bytes,
    // is stored.
    if (!package_signature::decodeBase64(signature.toStdString(), package_signature::kSignatureBytes)) {
      fail(prefix + " has no lumora:edSignature (64 bytes in base64)", at);
    }
    item.edSignature = signature.toStdString();
    // This leaves the reader on the enclosure's end, where readItem's loop expects to continue.
    reader_.skipCurrentElement();
  }

  QXmlStreamReader reader_;
  std::vector<AppcastItem> items_;
};

}  // namespace

std::vector<AppcastItem> parseAppcast(const QByteArray& xml) { return AppcastReader(xml).read(); }

std::optional<AppcastItem> newestApplicableItem(const std::vector<AppcastItem>& items,
                                                const std::string& systemVersion) {
  // If the system version does not parse, every item with a minimum is skipped, while items
  // without one stay eligible.
  const std::optional<Version> system = Version::parse(systemVersion);
  std::optional<AppcastItem> newest;
  std::optional<Version> newestVersion;
  for (const AppcastItem& item : items) {
    if (!item.minimumSystemVersion.empty()) {
      const std::optional<Version> minimum = Version::parse(item.minimumSystemVersion);
      // For example, with system 13.5, an item requiring 14.0 is skipped even if its version is
      // higher.
      if (!system || !minimum || *system < *minimum) continue;
    }
    const std::optional<Version> version = Version::parse(item.version);
    // The version must be strictly greater, so among equal versions the earliest item wins. Items
    // whose version does not parse are passed over.
    if (!version || (newestVersion && *version <= *newestVersion)) continue;
    newest = item;
    newestVersion = version;
  }
  return newest;
}

}  // namespace lumora::app
