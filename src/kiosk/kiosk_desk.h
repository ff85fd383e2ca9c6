#pragma once

#include <optional>

#include "exam/options.h"
#include "kiosk/exit_prompt.h"
#include "kiosk/kiosk_lock.h"
#include "quiz/quiz_app.h"
#include "tk/event_calls.h"
#include "tk/interp.h"

// A kiosk desk: the window locked to the exam, candidate after candidate,
// until the invigilator's exit code is given.
class KioskDesk {
 public:
  // The main window is set up; options hold the exit code's SHA-256.
  KioskDesk(tk::Interp& tk, const Options& options);

  // A sitting's hooks as a kiosk needs them: Start and Resume only with the
  // grab held; the clipboard and the primary selection emptied at Start and
  // at the result; and the result screen's "Next candidate", which the
  // desk also presses itself after a while.
  void guard(QuizHooks& hooks);

  // How one candidate's sitting ended.
  enum class End { kNextCandidate, kExitCode, kWindowGone };
  // Runs the event loop for the sitting app shows (its close request
  // ignored) until the next candidate is called for, the exit code is
  // given, or the window is gone.
  End run_sitting(QuizApp& app);
  // What the last candidate left on the window goes (run_sitting's app and
  // its sitting are gone first).
  void clear_window();

 private:
  tk::Interp& tk_;
  const int next_after_ms_;
  KioskLock lock_;
  std::optional<End> end_;
  QuizApp* app_ = nullptr;
  ExitPrompt exit_prompt_;
  tk::TimerCall next_by_itself_{[this] { end_ = End::kNextCandidate; }, tk_.raw()};
};
