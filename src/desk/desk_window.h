#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "quiz/countdown.h"
#include "quiz/quiz_app.h"
#include "tk/command.h"
#include "tk/interp.h"

// What both desks (a sitting of a local bank, an exam from the server) add
// to the quiz's window: a question before it is closed mid-exam, and the
// countdown of a time limit.
class DeskWindow {
 public:
  // Closing the window while the questions are on show asks first; on the
  // exam screens No is the default, so a stray Return stays in the exam.
  // before_leaving runs once the candidate said yes.
  void ask_before_closing(tk::Interp& tk, QuizApp& app, bool no_by_default,
                          std::function<void()> before_leaving = {});
  // The countdown of a time limit, which ends the questions when it runs
  // out; with time_on_screen, the time left shows under the title.
  void count_down(tk::Interp& tk, QuizApp& app, std::chrono::minutes limit,
                  const std::string& title, bool time_on_screen);
  // Before the quiz goes, while the interpreter is there: nothing is left
  // that would call into it (a kiosk makes a desk per candidate in one).
  void release();

  std::optional<Countdown> countdown;

 private:
  void ask(tk::Interp& tk, QuizApp& app, bool no_by_default,
           const std::function<void()>& before_leaving);

  tk::Command close_command_;
};
