/*
 * Tests the acceptance rule and element matching of the screen-capture half. The acceptance cases
 * run each window through acceptsScreenCaptureWindow under a log capture and check both the
 * verdict and the exact debug line, including the placeholders for a missing owner and title. The
 * matching cases run on a simulated desktop with two windows of one application, report and notes.
 * They check that a window number beats a title or frame match, that the second pass matches by
 * fuzzy title and then by frame within ten points, and that a hung application matches nothing.
 */
#include "engine/discovery/screen_capture_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/logging/testing/log_capture.h"

namespace vitrail {
namespace {

using lumora::platform::Rect;
using lumora::platform::ShareableApplication;
using lumora::platform::ShareableWindow;
using lumora::platform::WindowNumber;
using testing::appSpec;
using testing::windowSpec;

// --- acceptsScreenCaptureWindow ---

struct AcceptanceCase {
  const char* name;
  ShareableWindow window;
  bool accepted;
  const char* line;
};

// Number 7, title Doc and the fixed owner appear verbatim in every expected log line, so changing
// them means changing every case.
ShareableWindow shareable(Rect frame, std::int64_t layer = 0, bool onScreen = true) {
  return {7, frame, "Doc", ShareableApplication{412, "com.example.editor", "Editor"}, layer, onScreen};
}

ShareableWindow ownerless() {
  ShareableWindow window = shareable({{0, 0}, {640, 480}});
  // Clearing owner and title shows the log's fallbacks, while the verdict, which ignores both,
  // stays accepted.
  window.owningApplication.reset();
  window.title.reset();
  return window;
}

class AcceptsScreenCaptureWindowTest : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(AcceptsScreenCaptureWindowTest, DecidesAndSaysWhy) {
  testing::LogCapture log;
  EXPECT_EQ(acceptsScreenCaptureWindow(GetParam().window), GetParam().accepted);
  // Exactly one line is expected: each call logs its verdict once, accepted or rejected.
  EXPECT_EQ(log.lines(), std::vector<std::string>{GetParam().line});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AcceptsScreenCaptureWindowTest,
    ::testing::Values(
        AcceptanceCase{"SmallestWindow", shareable({{0, 0}, {100, 100}}), true,
                       "[DEBUG] SCK window accepted | id=7, app=Editor, pid=412, title=Doc, onScreen=true, layer=0, "
                       "frame=(0, 0, 100, 100)"},
        AcceptanceCase{"NinetyNinePointsHigh", shareable({{10, 20.5}, {800, 99}}), false,
                       "[DEBUG] SCK window rejected | id=7, app=Editor, pid=412, title=Doc, onScreen=true, layer=0, "
                       "frame=(10, 20.5, 800, 99)"},
        AcceptanceCase{"NinetyNinePointsWide", shareable({{0, 0}, {99, 600}}), false,
                       "[DEBUG] SCK window rejected | id=7, app=Editor, pid=412, title=Doc, onScreen=true, layer=0, "
                       "frame=(0, 0, 99, 600)"},
        AcceptanceCase{"LayerThree", shareable({{0, 0}, {800, 600}}, 3), false,
                       "[DEBUG] SCK window rejected | id=7, app=Editor, pid=412, title=Doc, onScreen=true, layer=3, "
                       "frame=(0, 0, 800, 600)"},
        AcceptanceCase{"OffScreen", shareable({{0, 0}, {800, 600}}, 0, false), false,
                       "[DEBUG] SCK window rejected | id=7, app=Editor, pid=412, title=Doc, onScreen=false, layer=0, "
                       "frame=(0, 0, 800, 600)"},
        AcceptanceCase{"NoOwnerNoTitle", ownerless(), true,
                       "[DEBUG] SCK window accepted | id=7, app=?, pid=0, title=nil, onScreen=true, layer=0, "
                       "frame=(0, 0, 640, 480)"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// --- matchAccessibilityElement ---

class MatchAccessibilityElementTest : public testing::SimDesktopTest {
 protected:
  // A shareable window that the window server does not know by number, so that only the title
  // and the frame can match it.
  static ShareableWindow unnumbered(std::optional<std::string> title, Rect frame) {
    // The owner, layer and visibility are filled in only to make a complete window; the matcher
    // reads just number, title and frame.
    return {9999, frame, std::move(title), ShareableApplication{}, 0, true};
  }

  std::optional<WindowNumber> matchedWindow(const ShareableWindow& window) {
    // Report comes first in the element list, so a test in which both windows could match shows
    // which pass wins.
    const std::vector<AXElement> elements{windowElement(report), windowElement(notes)};
    const std::optional<AXElement> match = matchAccessibilityElement(window, elements);
    if (!match) return std::nullopt;
    // The result is compared by the matched element's window number, so each test states its
    // expectation as report, notes or none.
    return match->windowID();
  }

  Pid pid = desktop.launch(appSpec("com.example.editor", "Editor"));
  WindowNumber report = desktop.openWindow(pid, windowSpec("Quarterly report", [](auto& w) {
                                             w.frame = Rect{{100, 100}, {800, 600}};
                                           }));
  WindowNumber notes = desktop.openWindow(pid, windowSpec("Notes", [](auto& w) {
                                            w.frame = Rect{{300, 200}, {500, 400}};
                                          }));
};

TEST_F(MatchAccessibilityElementTest, WindowNumberWinsOverAnEarlierTitleAndFrameMatch) {
  // This window carries notes' number but report's title and exact frame; report is listed first,
  // so only the number pass can pick notes.
  const ShareableWindow window{notes, Rect{{100, 100}, {800, 600}}, "Quarterly report", ShareableApplication{}, 0,
                               true};
  EXPECT_EQ(matchedWindow(window), notes);
}

struct SecondPassCase {
  const char* name;
  std::optional<std::string> title;
  Rect frame;
  // Which of the two windows matches: "report", "notes" or "" for none.
  const char* expected;
};

class MatchWithoutWindowNumberTest : public MatchAccessibilityElementTest,
                                     public ::testing::WithParamInterface<SecondPassCase> {};

TEST_P(MatchWithoutWindowNumberTest, MatchesByTitleThenFrame) {
  const SecondPassCase& c = GetParam();
  const std::string expected = c.expected;
  // Maps the case's name for a window to its number, with an empty name meaning no match.
  const std::optional<WindowNumber> want = expected == "report"  ? std::optional(report)
                                           : expected == "notes" ? std::optional(notes)
                                                                 : std::nullopt;
  EXPECT_EQ(matchedWindow(unnumbered(c.title, c.frame)), want);
}

// The 10 by 10 frames at the origin match neither window, so those cases test the title alone;
// Inbox matches no title, which leaves the frame to decide. The within-ten case is off from notes
// by exactly 10 on y, width and height; eleven points off on x alone already fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchWithoutWindowNumberTest,
    ::testing::Values(SecondPassCase{"FuzzyTitleIgnoresCase", "QUARTERLY Report", Rect{{0, 0}, {10, 10}}, "report"},
                      SecondPassCase{"TitleContainsElementTitle", "Notes - draft", Rect{{0, 0}, {10, 10}}, "notes"},
                      SecondPassCase{"OtherTitleFallsBackToFrame", "Inbox", Rect{{300, 200}, {500, 400}}, "notes"},
                      SecondPassCase{"UntitledWithinTenPoints", std::nullopt, Rect{{310, 190}, {490, 410}}, "notes"},
                      SecondPassCase{"UntitledElevenPointsOff", std::nullopt, Rect{{311, 200}, {500, 400}}, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(MatchAccessibilityElementTest, ElementsOfAnApplicationThatDoesNotAnswerArePassedOver) {
  // The two-second messaging timeout makes calls to the hung application fail instead of waiting,
  // so the frame read fails and the element is skipped even though Notes and its frame match
  // exactly.
  ASSERT_TRUE(AXElement::systemWide().setMessagingTimeout(2.0f));
  desktop.hang(pid);
  EXPECT_EQ(matchedWindow(unnumbered("Notes", Rect{{300, 200}, {500, 400}})), std::nullopt);
}

}  // namespace
}  // namespace vitrail
