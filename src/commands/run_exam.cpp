#include <tk.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "commands/command.h"
#include "desk/desk_sitting.h"
#include "desk/server_exam.h"
#include "kiosk/kiosk_desk.h"
#include "quiz/main_window.h"
#include "quiz/quiz_app.h"
#include "text/error_line.h"
#include "tk/interp.h"

namespace commands {

namespace {

std::span<const Question> questions_of(const DeskSitting& desk) {
  return desk.shown_questions();
}
std::span<const Question> questions_of(const ServerExam&) {
  return {};  // given by the server at Start
}

// One sitting in the window, until the window is closed.
template <class Desk>
void run_one(tk::Interp& tk, Desk& desk) {
  QuizApp app(tk, ".", questions_of(desk), STDOUT_FILENO, desk.take_hooks());
  desk.attach(tk, app);
  Tk_MainLoop();
  desk.detach();
}

// Candidate after candidate on a kiosk desk, each with a sitting and a quiz
// of their own that go with them, until the invigilator's exit code.
template <class Desk, class MakeDesk>
int seat_candidates(tk::Interp& tk, const Options& options, std::unique_ptr<Desk> desk,
                    MakeDesk make_desk) {
  KioskDesk kiosk(tk, options);
  for (;;) {
    QuizHooks hooks = desk->take_hooks();
    kiosk.guard(hooks);
    KioskDesk::End end{};
    {
      QuizApp app(tk, ".", questions_of(*desk), STDOUT_FILENO, std::move(hooks));
      desk->attach(tk, app);
      end = kiosk.run_sitting(app);
      desk->detach();
    }
    desk.reset();
    kiosk.clear_window();
    if (end == KioskDesk::End::kExitCode) return 0;
    if (end == KioskDesk::End::kWindowGone) return 1;  // a kiosk session starts it again
    desk = make_desk();
  }
}

}  // namespace

// The exam itself, in one window, until the window is closed (on a kiosk
// desk, until the invigilator's exit code).
int run_exam(const Invocation& call) {
  tk::find_executable(call.program_path);
  auto desk = std::make_unique<DeskSitting>(call.options, call.questions);
  tk::Interp tk("quiz");
  set_up_main_window(tk, call.options);
  if (call.options.kiosk.value_or(false)) {
    return seat_candidates(tk, call.options, std::move(desk), [&call] {
      return std::make_unique<DeskSitting>(call.options, call.questions);
    });
  }
  run_one(tk, *desk);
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
  auto exam = std::make_unique<ServerExam>(call.options);
  tk::Interp tk("quiz");
  set_up_main_window(tk, call.options);
  if (call.options.kiosk.value_or(false)) {
    return seat_candidates(tk, call.options, std::move(exam),
                           [&call] { return std::make_unique<ServerExam>(call.options); });
  }
  run_one(tk, *exam);
  return 0;
}

}  // namespace commands
