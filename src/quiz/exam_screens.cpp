// The exam screens: a choice kept as the answer when it is made, a click on
// a screen just shown ignored, and a review of every answer before Submit.
#include "exam/exam_timer.h"
#include "quiz/quiz_app.h"

namespace {

// From five minutes left the time is shown in the warning colour, and the
// listener is told at five minutes and at one.
constexpr std::chrono::seconds kWarnAt[] = {std::chrono::minutes(5), std::chrono::minutes(1)};

std::string time_left_text(std::chrono::seconds left) {
  return "Time left: " + ExamTimer::clock_text(left);
}

}  // namespace

void QuizApp::show_time_left(std::chrono::seconds left) {
  for (const auto at : kWarnAt) {
    const bool crossed = left <= at && (!time_left_ || *time_left_ > at);
    if (crossed && left.count() > 0 && hooks_.listener) {
      hooks_.listener->time_running_out(
          static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(at).count()));
    }
  }
  const bool first = !time_left_;
  time_left_ = left;
  if (time_label_ && tk_.exists(*time_label_)) {
    tk_.call(*time_label_, "configure", "-text", time_left_text(left), "-fg",
             (left <= kWarnAt[0] ? ScreenStyle::kWarning : ScreenStyle::kTitle));
  } else if (first && in_questions() && title_label && tk_.exists(*title_label)) {
    // A countdown that starts with a question already drawn (a sitting
    // resumed) shows at once, not from the next screen.
    display_time_left();
    tk_.call("pack", "configure", *time_label_, "-after", *title_label);
  }
}

// Under the title of a question or the review, once a countdown runs.
void QuizApp::display_time_left() {
  time_label_.reset();
  if (!time_left_) return;
  time_label_ =
      tk_.create("label", master, "-text", time_left_text(*time_left_), "-font", kit_.style.body,
                 "-fg", (*time_left_ <= kWarnAt[0] ? ScreenStyle::kWarning : ScreenStyle::kTitle));
  tk_.call("pack", *time_label_, "-pady", tk::list(0, px(5)));
}

void QuizApp::option_picked() {
  if (hooks_.choice_is_answer) record_choice();
  if (hooks_.listener) {
    hooks_.listener->option_chosen(flow_.question(), selected_option());
  }
}

// The option now selected is the question's answer, kept (by the desk's
// journal) as a Confirm is.
void QuizApp::record_choice() {
  const auto chosen = selected_option();
  if (!chosen || !flow_.keep_choice(*chosen)) return;
  if (hooks_.moved) hooks_.moved(*this);
}

void QuizApp::confirm_choice() {
  record_choice();
  if (hooks_.listener) hooks_.listener->confirmed();
  if (flow_.after_confirm(hooks_.review_before_submit) == SittingFlow::Then::kReview) {
    return display_review();
  }
  if (hooks_.moved) hooks_.moved(*this);
  display_question();
}

void QuizApp::display_review() {
  clear_for_next_screen();
  flow_.review_shown();
  display_time_left();
  review_.display(go_to_command_.name(), submit_command_.name());
  fit_window_.schedule();
  if (hooks_.listener) announce_.schedule();
}

void QuizApp::go_to_question(int position) {
  if (flow_.too_soon() || !flow_.go_to(position)) return;
  if (hooks_.moved) hooks_.moved(*this);
  display_question();
}

void QuizApp::submit() {
  if (flow_.too_soon() || !flow_.reviewing()) return;
  // The time may have run out while the dialog was up: the exam is over.
  if (!review_.submit_confirmed() || !flow_.reviewing()) return;
  flow_.submit();
  if (hooks_.moved) hooks_.moved(*this);
  display_question();
}
