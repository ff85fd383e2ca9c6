// A whole run of the quiz in one process, without a user: the intro screen,
// start, every question answered right and confirmed, the result screen.
// Used to measure peak memory against the same run made by `wish`.
#include <fcntl.h>
#include <unistd.h>

#include "questions/question_bank.h"
#include "quiz/quiz_app.h"
#include "tk/interp.h"

int main(int /*argc*/, char** argv) {
  const QuestionBank bank = make_question_bank();
  tk::find_executable(argv[0]);
  tk::Interp tk("quiz");
  tk.call("wm", "geometry", ".", "750x400");
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  QuizApp app(tk, ".", bank, null_fd);
  tk.call("update");
  app.start_quiz();
  tk.call("update", "idletasks");
  for (const auto& question : bank) {
    tk.set_var(*app.var(), question.answer);
    app.check_answer();
    tk.call("update", "idletasks");
  }
  tk.call("update");
  return 0;
}
