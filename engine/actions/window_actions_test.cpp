/*
 * Exercises every window action against a simulated desktop wrapped by RecordingPlatform. Each
 * case checks the exact calls recorded in order, the desktop's resulting state and the record's
 * flags. Records come from live desktop state through record, which also resets the accessibility
 * call counters, and runTask drives each action to completion on the virtual runtime. Error cases
 * go through expectThrows, which checks the exception type, its code and optionally its message.
 * The last tests spawn tasks directly to show queue ordering and that cancelling does not stop
 * issued work.
 */
#include "engine/actions/window_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/accessibility/ax_element.h"
#include "engine/accessibility/testing/sim_desktop_fixture.h"
#include "engine/actions/manipulation_queue.h"
#include "engine/actions/testing/recording_platform.h"
#include "engine/actions/testing/run_task.h"
#include "engine/model/errors.h"
#include "runtime/spawn.h"

namespace vitrail {
namespace {

namespace sim = lumora::platform::sim;
using lumora::platform::Point;
using lumora::platform::Rect;
using lumora::platform::Size;
using lumora::platform::WindowNumber;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::windowSpec;

// A normal return is reported as a failure. An exception of another type is not caught here and
// fails the test by escaping. The message is compared only when a description is given.
template <class Error, class Code>
void expectThrows(const std::function<void()>& run, Code code, const char* description = nullptr) {
  try {
    run();
    ADD_FAILURE() << "nothing thrown";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), code);
    if (description != nullptr) {
      EXPECT_STREQ(e.what(), description);
    }
  }
}

// Two applications on a simulated desktop that writes down every change the actions make: the
// editor with the windows "Notes" and "Draft", the viewer with "Photo" (opened last, so the
// viewer's window is in front).
class WindowActionsTest : public testing::SimDesktopTest {
 protected:
  // Member initialisers install the recorder before this body runs, so the element lookups in
  // openWindow already go through it. Activating the viewer last leaves the editor's windows
  // behind, so bring-to-front tests must move them forward.
  WindowActionsTest() {
    editor = desktop.launch(testing::appSpec("com.example.editor", "Editor"));
    notes = openWindow(editor, windowSpec("Notes"), "notes");
    draft = openWindow(editor, windowSpec("Draft"), "draft");
    viewer = desktop.launch(testing::appSpec("com.example.viewer", "Viewer"));
    photo = openWindow(viewer, windowSpec("Photo"), "photo");
    recorder.name(AXElement::application(editor).element(), "editor");
    recorder.name(AXElement::application(viewer).element(), "viewer");
    desktop.activate(viewer);
  }

  // Opens a window and names its element and buttons in the recording.
  WindowNumber openWindow(lumora::platform::Pid owner, const sim::WindowSpec& spec, const std::string& name) {
    // Buttons the spec leaves out are not named, and any call on them would log as "element".
    const WindowNumber number = desktop.openWindow(owner, spec);
    const AXElement element = windowElement(number);
    recorder.name(element.element(), name);
    if (auto button = element.closeButton()) recorder.name(button->element(), name + ".close");
    if (auto button = element.minimizeButton()) recorder.name(button->element(), name + ".minimize");
    if (auto button = element.zoomButton()) recorder.name(button->element(), name + ".zoom");
    return number;
  }

  // The record discovery would build for the window as it is now; without the close button when
  // asked so.
  CapturedWindow record(WindowNumber number, bool withCloseButton = true) {
    // The optionals are dereferenced, so the window and its owner must still exist when the record
    // is taken.
    const sim::WindowState window = *desktop.window(number);
    const sim::ProcessState process = *desktop.process(window.owner);
    const AXElement element = windowElement(number);
    std::optional<lumora::platform::Element> closeButton;
    // With withCloseButton false the record's button stays empty, so close has to read one from
    // the window.
    if (auto button = element.closeButton(); button && withCloseButton) closeButton = button->element();
    const auto now = runtime.clock().wallNow();
    // Creation and update times both use the virtual clock's current wall time.
    CapturedWindow result(number, window.spec.title, process.app.bundleID, window.owner, window.spec.frame,
                          window.spec.minimized, window.spec.fullScreen, process.hidden, window.isOnScreen,
                          DisplayID{1}, std::nullopt, now, now, element.element(),
                          AXElement::application(window.owner).element(), closeButton, window.spec.subrole);
    // Resetting here means axCallStats counts only what the action under test does, not the reads
    // made while building the record.
    desktop.resetAXCallStats();
    return result;
  }

  template <class T>
  T run(lumora::runtime::Task<T> task) {
    // Tests wrap this call inside expectThrows so that exceptions from the task reach the matcher.
    return testing::runTask(runtime, std::move(task));
  }

  // The calls that bring `window` of `name` to the front once it is un-minimized (or was not).
  std::vector<std::string> frontCalls(WindowNumber window, const std::string& name) const {
    // The expected tail of every bring-to-front: the front-process call, event records 1 and 2,
    // then raise and main. For window 5 the first line is "frontProcess window=5 options=512".
    const std::string id = std::to_string(window);
    return {"frontProcess window=" + id + " options=512", "eventRecord window=" + id + " byte8=1",
            "eventRecord window=" + id + " byte8=2", name + " AXRaise", name + " AXMain=true"};
  }
  static std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // In front means not minimized, main, first in the desktop's window list, with its owner
  // frontmost and not hidden.
  void expectInFront(WindowNumber window) const {
    const sim::WindowState state = *desktop.window(window);
    EXPECT_FALSE(state.spec.minimized);
    EXPECT_TRUE(state.isMain);
    EXPECT_EQ(desktop.windows().front().number, window);
    EXPECT_EQ(desktop.frontmostPid(), state.owner);
    EXPECT_FALSE(desktop.process(state.owner)->hidden);
  }

  // Declared before recordingScope so it exists when the scope installs it. The pids and window
  // numbers are set by the constructor.
  testing::RecordingPlatform recorder{desktop};
  lumora::platform::ScopedPlatform recordingScope{recorder};
  lumora::platform::Pid editor = 0;
  lumora::platform::Pid viewer = 0;
  WindowNumber notes = 0;
  WindowNumber draft = 0;
  WindowNumber photo = 0;
};

// --- close ---

TEST_F(WindowActionsTest, ClosePressesTheRecordsCloseButtonOnTheManipulationQueue) {
  // Each over the executor labels shows that every recorded call ran on the manipulation queue.
  run(actions::close(record(notes)));

  EXPECT_FALSE(desktop.window(notes));
  EXPECT_THAT(recorder.calls(), ElementsAre("notes.close AXPress"));
  EXPECT_THAT(recorder.executors(), Each(kManipulationQueueLabel));
}

TEST_F(WindowActionsTest, CloseReadsTheButtonFromTheWindowWhenTheRecordHasNone) {
  // Gives the same single press, because the button read from the live window is the one named
  // notes.close in setup.
  run(actions::close(record(notes, /*withCloseButton=*/false)));

  EXPECT_FALSE(desktop.window(notes));
  EXPECT_THAT(recorder.calls(), ElementsAre("notes.close AXPress"));
}

TEST_F(WindowActionsTest, CloseOfAWindowWithoutCloseButtonThrowsCloseButtonNotFound) {
  sim::WindowSpec spec = windowSpec("Palette");
  spec.hasCloseButton = false;
  const WindowNumber palette = openWindow(editor, spec, "palette");

  // The throw happens before queuing, so no call is recorded and the palette stays open.
  expectThrows<WindowManipulationErrorException>([&] { run(actions::close(record(palette))); },
                                                 WindowManipulationError::closeButtonNotFound,
                                                 "The window's close button could not be found");
  EXPECT_TRUE(desktop.window(palette));
  EXPECT_THAT(recorder.calls(), IsEmpty());
}

TEST_F(WindowActionsTest, CloseOnAnApplicationThatDoesNotAnswerThrowsOperationFailed) {
  CapturedWindow window = record(notes);
  // The hang comes after the record is built. The press then meets an owner that does not answer,
  // which surfaces as operationFailed.
  desktop.hang(editor);

  expectThrows<AccessibilityErrorException>([&] { run(actions::close(window)); }, AccessibilityError::operationFailed);
  EXPECT_TRUE(desktop.window(notes));
}

// --- bring to front ---

TEST_F(WindowActionsTest, BringToFrontShowsRestoresAndFocusesTheWindowInOrder) {
  desktop.setWindowMinimized(notes, true);
  desktop.hide(editor);
  CapturedWindow window = record(notes);
  ASSERT_TRUE(window.isMinimized());
  ASSERT_TRUE(window.isOwnerHidden());

  // The expected log is the minimized write, then the front calls. Unhiding goes through the
  // application object, not through accessibility, so it is never logged.
  run(actions::bringToFront(window));

  EXPECT_EQ(recorder.calls(), concat({"notes AXMinimized=false"}, frontCalls(notes, "notes")));
  EXPECT_THAT(recorder.executors(), Each(kManipulationQueueLabel));
  expectInFront(notes);
  EXPECT_FALSE(window.isMinimized());
  EXPECT_FALSE(window.isOwnerHidden());
}

TEST_F(WindowActionsTest, BringToFrontWithoutThePrivateCallsStillRaisesFocusesAndActivates) {
  struct Case {
    sim::PrivateCall missing;
    std::vector<std::string> calls;
    std::size_t frontProcessCalls;
    std::size_t eventRecords;
  };
  // A missing getProcessForPID skips all three private calls. A missing later call still lets the
  // other one run, so the front-process and event-record counts differ per row.
  const Case cases[] = {
      {sim::PrivateCall::getProcessForPID, {"draft AXRaise", "draft AXMain=true"}, 0, 0},
      {sim::PrivateCall::setFrontProcessWithOptions, frontCalls(draft, "draft"), 0, 2},
      {sim::PrivateCall::postEventRecordTo, frontCalls(draft, "draft"), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.missing));
    // Each row sends the viewer's photo to the front again so draft starts behind it, and restores
    // the private call before the next row.
    desktop.setPrivateCallMissing(c.missing, true);
    desktop.activate(viewer);
    desktop.focusWindow(photo);
    desktop.raiseWindow(photo);
    // Counts are compared as differences because earlier rows add to the desktop's running totals.
    const std::size_t frontProcessCallsBefore = desktop.frontProcessCalls().size();
    const std::size_t eventRecordsBefore = desktop.postedEventRecords().size();
    CapturedWindow window = record(draft);
    recorder.clear();

    run(actions::bringToFront(window));

    EXPECT_EQ(recorder.calls(), c.calls);
    EXPECT_EQ(desktop.frontProcessCalls().size() - frontProcessCallsBefore, c.frontProcessCalls);
    EXPECT_EQ(desktop.postedEventRecords().size() - eventRecordsBefore, c.eventRecords);
    expectInFront(draft);
    desktop.setPrivateCallMissing(c.missing, false);
  }
}

TEST_F(WindowActionsTest, BringToFrontOfAnApplicationThatEndedThrowsApplicationNotFound) {
  CapturedWindow window = record(notes);
  // Stats are reset after terminate so only the action's calls are counted, and the test requires
  // none.
  desktop.terminate(editor);
  desktop.resetAXCallStats();

  expectThrows<WindowManipulationErrorException>([&] { run(actions::bringToFront(window)); },
                                                 WindowManipulationError::applicationNotFound,
                                                 "The owning application could not be found");
  EXPECT_EQ(desktop.axCallStats().total, 0u);
  EXPECT_THAT(recorder.calls(), IsEmpty());
}

TEST_F(WindowActionsTest, BringToFrontOfAHungApplicationThrowsAndLeavesTheRecordAsItWas) {
  desktop.setWindowMinimized(notes, true);
  CapturedWindow window = record(notes);
  desktop.hang(editor);

  expectThrows<AccessibilityErrorException>([&] { run(actions::bringToFront(window)); },
                                            AccessibilityError::operationFailed);
  // The unanswered minimized read counts as not minimized; the raise is the first write that fails.
  EXPECT_EQ(recorder.calls().back(), "notes AXRaise");
  // The flag stays true because the update after the queued step is never reached.
  EXPECT_TRUE(window.isMinimized());
}

// --- minimize and restore ---

TEST_F(WindowActionsTest, MinimizePressesTheMinimizeButtonOrWritesTheState) {
  struct Case {
    bool hasMinimizeButton;
    std::string call;
  };
  // A fresh window named "w" is opened per row, so one row's minimized state cannot affect the
  // next.
  for (const Case& c : {Case{true, "w.minimize AXPress"}, Case{false, "w AXMinimized=true"}}) {
    SCOPED_TRACE(c.call);
    sim::WindowSpec spec = windowSpec("Inspector");
    spec.hasMinimizeButton = c.hasMinimizeButton;
    const WindowNumber inspector = openWindow(editor, spec, "w");
    CapturedWindow window = record(inspector);
    recorder.clear();

    run(actions::minimize(window));

    EXPECT_THAT(recorder.calls(), ElementsAre(c.call));
    EXPECT_TRUE(desktop.window(inspector)->spec.minimized);
    EXPECT_TRUE(window.isMinimized());
  }
}

// Each row sets the record's flags so the action returns early although the desktop disagrees. A
// total of zero accessibility calls shows the record alone decides, without even a read.
TEST_F(WindowActionsTest, ActionsWhoseRecordAlreadyHasTheStateMakeNoCall) {
  struct Case {
    const char* name;
    bool minimized;
    bool ownerHidden;
    std::function<lumora::runtime::Task<void>(CapturedWindow&)> action;
  };
  const Case cases[] = {
      {"minimize", true, false, [](CapturedWindow& w) { return actions::minimize(w); }},
      {"restore", false, false, [](CapturedWindow& w) { return actions::restore(w); }},
      {"hide", false, true, [](CapturedWindow& w) { return actions::hide(w); }},
      {"unhide", false, false, [](CapturedWindow& w) { return actions::unhide(w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedWindow window = record(notes);
    window.setMinimized(c.minimized);
    window.setOwnerHidden(c.ownerHidden);

    run(c.action(window));

    EXPECT_EQ(desktop.axCallStats().total, 0u);
    EXPECT_THAT(recorder.calls(), IsEmpty());
    EXPECT_EQ(window.isMinimized(), c.minimized);
    EXPECT_EQ(window.isOwnerHidden(), c.ownerHidden);
    EXPECT_FALSE(desktop.window(notes)->spec.minimized);
    EXPECT_FALSE(desktop.process(editor)->hidden);
  }
}

TEST_F(WindowActionsTest, RestoreShowsTheOwnerAndBringsTheWindowBack) {
  desktop.setWindowMinimized(notes, true);
  desktop.hide(editor);
  CapturedWindow window = record(notes);

  // Restore's own unhide and activate go through the application object and leave no log line.
  run(actions::restore(window));

  // The minimize button is pressed whatever the target; bringing the window to front restores it.
  EXPECT_EQ(recorder.calls(),
            concat({"notes.minimize AXPress", "notes AXMinimized=false"}, frontCalls(notes, "notes")));
  expectInFront(notes);
  EXPECT_FALSE(window.isMinimized());
}

TEST_F(WindowActionsTest, ToggleMinimizeAnswersTheNewState) {
  CapturedWindow window = record(notes);

  // The first toggle minimizes from a fresh record. The same record, now flagged minimized, makes
  // the second toggle restore.
  EXPECT_TRUE(run(actions::toggleMinimize(window)));
  EXPECT_TRUE(desktop.window(notes)->spec.minimized);
  EXPECT_TRUE(window.isMinimized());

  EXPECT_FALSE(run(actions::toggleMinimize(window)));
  expectInFront(notes);
  EXPECT_FALSE(window.isMinimized());
}

// --- hide and show ---

TEST_F(WindowActionsTest, HideHidesTheOwnerThroughItsElement) {
  CapturedWindow window = record(notes);

  run(actions::hide(window));

  // One write on the application element named editor, not on the window.
  EXPECT_THAT(recorder.calls(), ElementsAre("editor AXHidden=true"));
  EXPECT_TRUE(desktop.process(editor)->hidden);
  EXPECT_TRUE(window.isOwnerHidden());
}

TEST_F(WindowActionsTest, UnhideShowsTheOwnerAndBringsTheWindowToFront) {
  desktop.hide(editor);
  CapturedWindow window = record(notes);

  run(actions::unhide(window));

  // activateOwner goes through the application object, so only the hidden write and the front
  // calls are logged.
  EXPECT_EQ(recorder.calls(), concat({"editor AXHidden=false"}, frontCalls(notes, "notes")));
  expectInFront(notes);
  EXPECT_FALSE(window.isOwnerHidden());
}

TEST_F(WindowActionsTest, ToggleHiddenHidesAVisibleOwnerAndShowsAHiddenOne) {
  CapturedWindow window = record(draft);

  // The record starts not hidden, so the first toggle hides and answers true. The second, on the
  // updated record, shows the owner and brings draft forward.
  EXPECT_TRUE(run(actions::toggleHidden(window)));
  EXPECT_THAT(recorder.calls(), ElementsAre("editor AXHidden=true"));
  EXPECT_TRUE(desktop.process(editor)->hidden);
  EXPECT_TRUE(window.isOwnerHidden());

  // Clearing keeps only the second toggle's calls.
  recorder.clear();
  EXPECT_FALSE(run(actions::toggleHidden(window)));
  EXPECT_EQ(recorder.calls(), concat({"editor AXHidden=false"}, frontCalls(draft, "draft")));
  expectInFront(draft);
  EXPECT_FALSE(window.isOwnerHidden());
}

// --- full screen ---

TEST_F(WindowActionsTest, FullScreenPrefersTheZoomButtonWhenItLeadsToTheTarget) {
  using Action = lumora::runtime::Task<void> (*)(CapturedWindow);
  struct Case {
    const char* name;
    Action action;
    bool hasZoomButton;
    bool startsFullScreen;
    std::string call;
    bool endsFullScreen;
  };
  // In the "already in" and "already out" rows a zoom button exists, but pressing it would leave
  // the target, so the attribute is written with the current value. A toggle presses zoom without
  // reading the state.
  const Case cases[] = {
      {"toggle by zoom", actions::toggleFullScreen, true, false, "w.zoom AXPress", true},
      {"toggle on", actions::toggleFullScreen, false, false, "w AXFullScreen=true", true},
      {"toggle off", actions::toggleFullScreen, false, true, "w AXFullScreen=false", false},
      {"enter by zoom", actions::enterFullScreen, true, false, "w.zoom AXPress", true},
      {"enter when already in", actions::enterFullScreen, true, true, "w AXFullScreen=true", true},
      {"enter without zoom", actions::enterFullScreen, false, false, "w AXFullScreen=true", true},
      {"exit by zoom", actions::exitFullScreen, true, true, "w.zoom AXPress", false},
      {"exit when already out", actions::exitFullScreen, true, false, "w AXFullScreen=false", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::WindowSpec spec = windowSpec("Canvas");
    spec.hasZoomButton = c.hasZoomButton;
    spec.fullScreen = c.startsFullScreen;
    // A fresh window per row, so one row's full-screen state does not carry over.
    const WindowNumber canvas = openWindow(editor, spec, "w");
    CapturedWindow window = record(canvas);
    recorder.clear();

    run(c.action(window));

    EXPECT_THAT(recorder.calls(), ElementsAre(c.call));
    EXPECT_EQ(desktop.window(canvas)->spec.fullScreen, c.endsFullScreen);
  }
}

// --- position and size ---

TEST_F(WindowActionsTest, SetPositionAndSizeMovesThenResizes) {
  run(actions::setPositionAndSize(record(notes), Point{10, 20}, Size{300, 200}));

  // Position is written before size, in the recorder's point and size formats.
  EXPECT_THAT(recorder.calls(), ElementsAre("notes AXPosition=point(10, 20)", "notes AXSize=size(300, 200)"));
  EXPECT_EQ(desktop.window(notes)->spec.frame, (Rect{{10, 20}, {300, 200}}));
}

TEST_F(WindowActionsTest, GeometryThatCannotBecomeAnAccessibilityValueThrowsInvalidValue) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<lumora::runtime::Task<void>(CapturedWindow)> action;
    std::vector<std::string> calls;  // made before the bad value was met
  };
  // Only "size after position" records a call: the move succeeds before the bad size throws.
  const Case cases[] = {
      {"size", [](CapturedWindow w) { return actions::setSize(std::move(w), Size{nan, 200}); }, {}},
      {"position", [](CapturedWindow w) { return actions::setPosition(std::move(w), Point{0, inf}); }, {}},
      {"position before size",
       [](CapturedWindow w) { return actions::setPositionAndSize(std::move(w), Point{-inf, 0}, Size{300, 200}); },
       {}},
      {"size after position",
       [](CapturedWindow w) { return actions::setPositionAndSize(std::move(w), Point{10, 20}, Size{300, nan}); },
       {"notes AXPosition=point(10, 20)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedWindow window = record(notes);
    recorder.clear();
    const Size sizeBefore = desktop.window(notes)->spec.frame.size;

    expectThrows<WindowManipulationErrorException>([&] { run(c.action(window)); },
                                                   WindowManipulationError::invalidValue,
                                                   "Could not create AXValue for the given value");
    EXPECT_EQ(recorder.calls(), c.calls);
    // The size must be unchanged in every row. The position is not checked, since one row moves
    // the window.
    EXPECT_EQ(desktop.window(notes)->spec.frame.size, sizeBefore);
  }
}

// --- quit ---

TEST_F(WindowActionsTest, QuitAsksTheOwnerToQuitAndForceQuitsOneThatDoesNotAnswer) {
  struct Case {
    bool hung;
    bool force;
    bool quits;
  };
  // Rows: a responsive owner quits on a plain request, a hung one ignores it, and force ends even
  // a hung one.
  for (const Case& c : {Case{false, false, true}, Case{true, false, false}, Case{true, true, true}}) {
    SCOPED_TRACE(::testing::Message() << "hung " << c.hung << ", force " << c.force);
    const lumora::platform::Pid pid = desktop.launch(testing::appSpec("com.example.clock", "Clock"));
    const CapturedWindow window = record(desktop.openWindow(pid, windowSpec("Face")));
    if (c.hung) desktop.hang(pid);

    // quit is not a task, so no runtime run is needed and its effect is read straight from the
    // desktop.
    actions::quit(window, c.force);

    const std::optional<sim::ProcessState> process = desktop.process(pid);
    // A process that is gone and one marked terminated both count as having quit.
    EXPECT_EQ(!process || process->terminated, c.quits);
  }
}

// --- the manipulation queue ---

TEST_F(WindowActionsTest, ActionsIssuedTogetherRunOneAfterTheOtherInOrder) {
  CapturedWindow photoWindow = record(photo);
  CapturedWindow notesWindow = record(notes);

  // Both tasks are spawned before the runtime runs. The queue keeps the order of issue, so the
  // minimize press comes before the close press.
  lumora::runtime::spawn(runtime.main(), actions::minimize(photoWindow));
  lumora::runtime::spawn(runtime.main(), actions::close(notesWindow));
  runtime.runUntilIdle();

  EXPECT_THAT(recorder.calls(), ElementsAre("photo.minimize AXPress", "notes.close AXPress"));
  EXPECT_THAT(recorder.executors(), Each(kManipulationQueueLabel));
}

TEST_F(WindowActionsTest, AnIssuedActionRunsToItsEndEvenWhenItsTaskIsCancelled) {
  CapturedWindow window = record(notes);

  auto handle = lumora::runtime::spawn(runtime.main(), actions::minimize(window));
  // Cancellation is requested from a job posted to main rather than before the run. The window
  // still ends up minimized and the record is updated.
  runtime.main().post([&] { handle.cancel(); });
  runtime.runUntilIdle();

  EXPECT_TRUE(desktop.window(notes)->spec.minimized);
  EXPECT_TRUE(window.isMinimized());
}

}  // namespace
}  // namespace vitrail
