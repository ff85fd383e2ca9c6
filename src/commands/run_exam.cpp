#include <tk.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "commands/command.h"
#include "desk/desk_sitting.h"
#include "desk/server_exam.h"
#include "quiz/display_scale.h"
#include "quiz/option_database.h"
#include "quiz/quiz_app.h"
#include "quiz/window_icon.h"
#include "text/error_line.h"
#include "tk/interp.h"

namespace commands {

namespace {

// The main window at the display's scale (and the zoom asked for), its size
// to start with never larger than the screen, with the program's icon.
void set_up_main_window(tk::Interp& tk, const Options& options) {
  follow_desktop_scale(tk);
  if (options.zoom) zoom_display(tk, *options.zoom);
  shut_out_x_resources(tk);  // once Xft.dpi is read, before any widget
  const StartSize start = start_size(DisplayScale::of(tk));
  const auto screen = tk.screen_size(".");
  tk.call("wm", "geometry", ".",
          std::to_string(std::min(start.width, screen.width)) + "x" +
              std::to_string(std::min(start.height, screen.height)));
  set_window_icon(tk, ".");
}

}  // namespace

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
