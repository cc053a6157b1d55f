#pragma once

namespace vitrail {

// The process's cached answer to "may this process record the screen?". Every check the engine
// makes before a capture reads this answer, never the live one: it is computed the first time
// anyone asks (false in headless mode, otherwise the platform's preflight) and afterwards changes
// only through SystemPermissions::refresh(). A permission granted while the process runs is
// therefore seen only after a refresh. Reads and writes are lock-free and safe from any thread.
class ScreenRecordingAnswer {
 public:
  ScreenRecordingAnswer() = delete;

  static bool cached();
  static void store(bool granted);
  // Drops the answer so that the next read computes it again. A process computes it once in its
  // life; tests, which install a fresh desktop each, forget the previous desktop's answer.
  static void forget();
};

}  // namespace vitrail
