#pragma once

namespace vitrail {

// The engine-wide headless mode. While it is on the engine never captures a window image and
// never shows a permission prompt, so it can run where nobody may be asked anything (tests,
// command-line runs). The facade's `headless` property writes it; the permission monitor and the
// screenshot service read it. It is a process-wide flag, safe to read and write from any thread;
// it starts off.
bool headlessMode();
void setHeadlessMode(bool on);

}  // namespace vitrail
