#include <tk.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "commands/command.h"
#include "commands/main_window.h"
#include "desk/desk_sitting.h"
#include "desk/server_exam.h"
#include "quiz/quiz_app.h"
#include "text/error_line.h"
#include "tk/interp.h"

namespace commands {

// The exam itself, in one window, until the window is closed.
int run_exam(const Invocation& call) {
  tk::find_executable(call.program_path);
  DeskSitting desk(call.options, call.questions);
  tk::Interp tk("quiz");
  set_up_main_window(tk, call.options);
  QuizApp app(tk, ".", desk.shown_questions(), STDOUT_FILENO, desk.take_hooks());
  desk.attach(tk, app);
  Tk_MainLoop();
  desk.detach();
  return 0;
}

// An exam published on a server, sat by its name.
int run_server_exam(const Invocation& call) {
  try {
    check_exam_name(call.options);
  } catch (const UsageError& e) {
    print_error(std::string(e.what()) + " (see quiz --help)");
    return 2;
  }
  tk::find_executable(call.program_path);
  ServerExam exam(call.options);
  tk::Interp tk("quiz");
  set_up_main_window(tk, call.options);
  QuizApp app(tk, ".", {}, STDOUT_FILENO, exam.take_hooks());
  exam.attach(tk, app);
  Tk_MainLoop();
  exam.detach();
  return 0;
}

}  // namespace commands
