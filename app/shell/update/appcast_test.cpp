/*
 * Checks the update-feed parser and the choice of the newest applicable item. Each test builds a
 * small RSS feed from string pieces, then compares what parseAppcast returns, or the exact
 * UpdateError message it throws, with expected values. The enclosure and feed helpers assemble a
 * well-formed document around item markup, so each test writes only the items it varies.
 * parseError turns a throw into a string, so fault cases can be listed as table rows. The
 * version-picking tests parse a feed first and then query newestApplicableItem, so they also
 * depend on the parser filling in versions and minimums.
 */
#include "app/shell/update/appcast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/shell/update/update_error.h"

namespace lumora::app {
namespace {

using ::testing::HasSubstr;

// A valid signature's length; the parser checks only its form.
const std::string kSignature = std::string(86, 'A') + "==";

// Builds an enclosure whose url, lumora:version and signature all follow `version`, with the
// length fixed at 1234; `extra` is pasted in as further attributes, such as a short version
// string. For "1.2.0" the url ends in Lumora2-1.2.0.tar.gz, matching the expected item below.
std::string enclosure(const std::string& version, const std::string& extra = "") {
  return "<enclosure url=\"https://brightwell.software/lumora2/Lumora2-" + version +
         ".tar.gz\" length=\"1234\" type=\"application/gzip\" lumora:version=\"" + version +
         "\" lumora:edSignature=\"" + kSignature + "\" " + extra + "/>";
}

QByteArray feed(const std::string& items) {
  return QByteArray::fromStdString(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<rss version=\"2.0\" xmlns:lumora=\"https://brightwell.software/xmlns/lumora-update/1\">\n"
      "<channel>\n<title>Lumora 2</title>\n" +
      items + "</channel>\n</rss>\n");
}

// The message of the UpdateError that parsing `xml` throws; empty when it parses.
std::string parseError(const QByteArray& xml) {
  // Only UpdateError is caught; any other exception escapes and fails the test.
  try {
    parseAppcast(xml);
  } catch (const UpdateError& error) {
    return error.what();
  }
  return "";
}

// The first item sets every optional field plus a pubDate the parser does not keep; the second has
// only a title and an enclosure, to show the defaults.
TEST(AppcastTest, ReadsEveryFieldOfAnItem) {
  const auto items = parseAppcast(
      feed("<item>\n"
           "  <title>Lumora 2 1.2</title>\n"
           "  <pubDate>Mon, 03 Mar 2025 10:00:00 +0000</pubDate>\n"
           "  <lumora:minimumSystemVersion>12</lumora:minimumSystemVersion>\n"
           "  <lumora:releaseNotesLink>https://brightwell.software/lumora2/notes/1.2.html</lumora:releaseNotesLink>\n"
           "  " +
           enclosure("1.2.0", "lumora:shortVersionString=\"1.2\"") +
           "\n"
           "</item>\n"
           "<item><title>Lumora 2 1.1</title>" +
           enclosure("1.1") + "</item>\n"));

  ASSERT_EQ(items.size(), 2u);
  // Fields in declaration order: title, version, displayVersion taken from
  // lumora:shortVersionString, minimum system version, release notes link, enclosure url, length
  // and signature.
  const AppcastItem expected{"Lumora 2 1.2",
                             "1.2.0",
                             "1.2",
                             "12",
                             "https://brightwell.software/lumora2/notes/1.2.html",
                             "https://brightwell.software/lumora2/Lumora2-1.2.0.tar.gz",
                             1234,
                             kSignature};
  EXPECT_EQ(items[0], expected);
  // Without a short version string, people read the version itself.
  EXPECT_EQ(items[1].displayVersion, "1.1");
  // Missing optional elements come back as empty strings rather than failing the parse.
  EXPECT_EQ(items[1].minimumSystemVersion, "");
  EXPECT_EQ(items[1].releaseNotesLink, "");
}

// other:version has the same local name as lumora:version but a different namespace, so the
// enclosure must count as having no version; matching by local name alone would accept it.
TEST(AppcastTest, AttributesCountOnlyInTheFeedsOwnNamespace) {
  const QByteArray xml(
      "<rss xmlns:lumora=\"https://brightwell.software/xmlns/lumora-update/1\" xmlns:other=\"urn:other\"><channel>"
      "<item><enclosure url=\"https://brightwell.software/p.tar.gz\" length=\"5\" other:version=\"9.0\" "
      "lumora:edSignature=\"" +
      QByteArray::fromStdString(kSignature) + "\"/></item></channel></rss>");
  // HasSubstr rather than equality, because the full message also carries a line and column.
  EXPECT_THAT(parseError(xml), HasSubstr("the enclosure of item 1 has no lumora:version"));
}

// One fault case: `name` becomes the test name through the lambda at the instantiation, `xml` is
// the input and `message` is the exact expected text, position included.
struct BadFeed {
  const char* name;
  std::string xml;
  std::string message;
};

class AppcastFaultTest : public ::testing::TestWithParam<BadFeed> {};

// Whole messages are compared, so changing the wording, the line or column counting, or which
// fault is found first breaks these rows.
TEST_P(AppcastFaultTest, NamesTheFaultAndWhereItIs) {
  EXPECT_EQ(parseError(QByteArray::fromStdString(GetParam().xml)), GetParam().message);
}

// The first four rows carry the XML reader's own text and position. For example, "truncated" ends
// at column 14, after the 5 + 9 characters of <rss><channel>, and "empty" reports column 0. The
// other rows come from the parser's own checks: a negative length, a too-short base64 signature
// and a non-http url each count as the field being absent.
INSTANTIATE_TEST_SUITE_P(
    Feeds, AppcastFaultTest,
    ::testing::Values(
        BadFeed{"unclosed", "<rss>\n<channel>\n<item>\n</channel></rss>",
                "The update feed is not valid XML: Opening and ending tag mismatch. (line 4, column 10)."},
        BadFeed{"truncated", "<rss><channel>",
                "The update feed is not valid XML: Premature end of document. (line 1, column 14)."},
        BadFeed{"trailing", "<rss><channel/></rss>\n<rss/>",
                "The update feed is not valid XML: Extra content at end of document. (line 2, column 6)."},
        BadFeed{"empty", "", "The update feed is not valid XML: Premature end of document. (line 1, column 0)."},
        BadFeed{"notRss", "<html><body/></html>",
                "The update feed is not valid: its root element is <html>, not <rss> (line 1, column 6)."},
        BadFeed{"noChannel", "<rss/>", "The update feed is not valid: it has no <channel> (line 1, column 6)."},
        BadFeed{"noEnclosure", feed("<item>\n<title>x</title>\n</item>\n").toStdString(),
                "The update feed is not valid: item 1 has no <enclosure> (line 5, column 6)."},
        BadFeed{"badVersion", feed("<item>" + enclosure("one-point-two") + "</item>").toStdString(),
                "The update feed is not valid: the enclosure of item 1 has the version \"one-point-two\", which is "
                "not a version number (line 5, column 269)."},
        BadFeed{"noLength",
                feed("<item><enclosure url=\"https://h/p\" length=\"-3\" lumora:version=\"1\"/></item>").toStdString(),
                "The update feed is not valid: the enclosure of item 1 has no length in bytes (line 5, column 67)."},
        BadFeed{"badSignature",
                feed("<item><enclosure url=\"https://h/p\" length=\"3\" lumora:version=\"1\" "
                     "lumora:edSignature=\"c2hvcnQ=\"/></item>")
                    .toStdString(),
                "The update feed is not valid: the enclosure of item 1 has no lumora:edSignature (64 bytes in base64) "
                "(line 5, column 96)."},
        BadFeed{"fileURL", feed("<item><enclosure url=\"file:///etc/passwd\" length=\"3\"/></item>").toStdString(),
                "The update feed is not valid: the enclosure of item 1 has no http(s) url (line 5, column 54)."},
        BadFeed{
            "badMinimum",
            feed("<item><lumora:minimumSystemVersion>soon</lumora:minimumSystemVersion>" + enclosure("1") + "</item>")
                .toStdString(),
            "The update feed is not valid: the minimum system version \"soon\" of item 1 is not a version number "
            "(line 5, column 35)."}),
    [](const auto& param) { return std::string(param.param.name); });

// `systemVersion` is what the running system reports; `expectedVersion` is the version of the
// chosen item.
struct Pick {
  const char* name;
  std::string systemVersion;
  std::string expectedVersion;  // empty: none applies
};

class NewestApplicableItemTest : public ::testing::TestWithParam<Pick> {};

// The items are 1.10 needing system 12, 1.2 with no minimum, and 1.9 needing 11.4. Versions must
// compare per numeric component, since 1.10 is newer than 1.9, which text comparison would get
// wrong.
TEST_P(NewestApplicableItemTest, PicksTheNewestItemTheSystemCanRun) {
  // Out of order on purpose: the feed's order does not matter.
  const auto items =
      parseAppcast(feed("<item><lumora:minimumSystemVersion>12</lumora:minimumSystemVersion>" + enclosure("1.10") +
                        "</item>"
                        "<item>" +
                        enclosure("1.2") +
                        "</item>"
                        "<item><lumora:minimumSystemVersion>11.4</lumora:minimumSystemVersion>" +
                        enclosure("1.9") + "</item>"));
  const auto newest = newestApplicableItem(items, GetParam().systemVersion);
  EXPECT_EQ(newest ? newest->version : "", GetParam().expectedVersion);
}

// 12.1 meets every minimum, so 1.10 wins; "12" shows an exact match counts. 11.4.2 meets 11.4 but
// not 12, which gives 1.9. System 10 meets only the item without a minimum, 1.2, and "rolling" is
// no version number, so it too gets only that item.
INSTANTIATE_TEST_SUITE_P(Systems, NewestApplicableItemTest,
                         ::testing::Values(Pick{"meetsAll", "12.1", "1.10"}, Pick{"exactMinimum", "12", "1.10"},
                                           Pick{"olderSystem", "11.4.2", "1.9"}, Pick{"oldest", "10", "1.2"},
                                           Pick{"unknownSystem", "rolling", "1.2"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The result is empty both when the only item needs a newer system and when there are no items at
// all.
TEST(NewestApplicableItemTest, NoneWhenNoItemApplies) {
  const auto items = parseAppcast(
      feed("<item><lumora:minimumSystemVersion>99</lumora:minimumSystemVersion>" + enclosure("2") + "</item>"));
  EXPECT_FALSE(newestApplicableItem(items, "12"));
  EXPECT_FALSE(newestApplicableItem({}, "12"));
}

}  // namespace
}  // namespace lumora::app
