#include <tk.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "questions/question_bank.h"
#include "quiz/display_scale.h"
#include "quiz/quiz_app.h"
#include "quiz/window_icon.h"
#include "tk/interp.h"

namespace {

// Error messages go out on one line whatever the toolkit put in them.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  // A closed pipe on standard output loses the listing, never the program.
  std::signal(SIGPIPE, SIG_IGN);

  const QuestionBank questions = make_question_bank();
  try {
    tk::find_executable(argv[0]);
    tk::Interp tk("quiz");
    follow_desktop_scale(tk);
    const StartSize start = start_size(DisplayScale::of(tk));
    tk.call("wm", "geometry", ".",
            std::to_string(start.width) + "x" + std::to_string(start.height));
    set_window_icon(tk, ".");
    QuizApp app(tk, ".", questions);
    Tk_MainLoop();
  } catch (const tk::DisplayError& e) {
    std::fprintf(stderr, "quiz: cannot open the display: %s\n", one_line(e.what()).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quiz: %s\n", one_line(e.what()).c_str());
    return 1;
  }
  return 0;
}
