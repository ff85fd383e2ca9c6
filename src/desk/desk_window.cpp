/*
 * Ties the window's close request and an optional time limit to the running quiz.
 * ask_before_closing() routes the window manager's close request to ask(), which reads the
 * countdown set by count_down() to word its question. Both leave callbacks holding the quiz by
 * reference, so release() has to run before the quiz is destroyed.
 */
#include "desk/desk_window.h"

#include "exam/exam_timer.h"

namespace {

constexpr const char* kLeaveMessage =
    "Leave the exam? You can resume it when the program starts again.";

}  // namespace

void DeskWindow::ask_before_closing(tk::Interp& tk, QuizApp& app, bool no_by_default,
                                    std::function<void()> before_leaving) {
  close_command_ =
      tk::Command(tk, [this, &tk, &app, no_by_default, before_leaving = std::move(before_leaving)](
                          tk::Args) { ask(tk, app, no_by_default, before_leaving); });
  tk.call("wm", "protocol", ".", "WM_DELETE_WINDOW", close_command_.name());
}

void DeskWindow::ask(tk::Interp& tk, QuizApp& app, bool no_by_default,
                     const std::function<void()>& before_leaving) {
  // Outside the questions the window closes at once, and before_leaving is not run.
  if (app.in_questions()) {
    std::string message = kLeaveMessage;
    // A timed exam's clock does not stop for a candidate who leaves.
    if (countdown) {
      message = "Leave the exam? Its clock goes on while you are away (" +
                ExamTimer::clock_text(countdown->remaining()) +
                " left now); you can resume it when the program starts again.";
    }
    const std::string answer(tk.call("tk_messageBox", "-parent", ".", "-type", "yesno", "-icon",
                                     "question", "-title", "Leave the exam?", "-message", message,
                                     "-default", std::string_view(no_by_default ? "no" : "yes"))
                                 .str());
    if (answer != "yes") return;
    // Runs before the destroy, while the window and the quiz it may read still exist.
    if (before_leaving) before_leaving();
  }
  tk.call("destroy", ".");
}

void DeskWindow::count_down(tk::Interp& tk, QuizApp& app, std::chrono::minutes limit,
                            const std::string& title, bool time_on_screen) {
  // Left empty when the time is not to be shown, which is how the countdown is told so.
  std::function<void(std::chrono::seconds)> shown;
  if (time_on_screen) shown = [&app](std::chrono::seconds left) { app.show_time_left(left); };
  countdown.emplace(
      tk, ".", ExamTimer(limit), [&app] { app.time_up(); }, title, std::move(shown));
}

void DeskWindow::release() {
  countdown.reset();  // before the app it would end
  close_command_.reset();
}
