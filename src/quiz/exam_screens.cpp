// The exam screens: a choice kept as the answer when it is made, a click on
// a screen just shown ignored, and a review of every answer before Submit.
#include <algorithm>

#include "exam/exam_timer.h"
#include "quiz/quiz_app.h"

namespace {

// An option's text on the review screen: its first line, shortened.
std::string review_text(const std::string& option) {
  constexpr std::size_t kMaxBytes = 40;
  std::string text = option.substr(0, option.find('\n'));
  if (text.size() <= kMaxBytes) return text;
  std::size_t cut = kMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "\xE2\x80\xA6";
}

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
  time_left_ = left;
  if (time_label_ && tk_.exists(*time_label_)) {
    tk_.call(*time_label_, "configure", "-text", time_left_text(left), "-fg",
             (left <= kWarnAt[0] ? ScreenStyle::kWarning : ScreenStyle::kTitle));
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

std::string QuizApp::unanswered_line() const {
  const int left = flow_.unanswered();
  if (left == 0) return "Every question is answered.";
  return std::to_string(left) + (left == 1 ? " question is" : " questions are") + " not answered.";
}

// Every question by number with its answer, each a way back to it; how many
// are unanswered; and Submit. The question last shown stays the current one.
void QuizApp::display_review() {
  clear_for_next_screen();
  flow_.review_shown();
  display_time_left();

  const auto heading =
      tk_.create("label", master, "-text", "Review your answers", "-font", kit_.style.body);
  tk_.call("pack", heading, "-pady", tk::list(px(5), px(10)));
  // Submit and the count are packed first, from the foot: however many
  // questions, a screen too short cuts the list, never the way out of it.
  const auto submit_button = tk_.create(
      "button", master, "-text", "Submit", "-font", kit_.style.body, "-bg", ScreenStyle::kGoOn,
      "-fg", ScreenStyle::kOnGoOn, "-padx", px(ScreenStyle::kButtonPadX), "-pady",
      px(ScreenStyle::kButtonPadY), "-command", submit_command_.name());
  tk_.call("pack", submit_button, "-side", "bottom", "-pady", tk::list(0, px(15)));
  const auto line =
      tk_.create("label", master, "-text", unanswered_line(), "-font", kit_.style.small);
  tk_.call("pack", line, "-side", "bottom", "-pady", px(10));

  const auto list = tk_.create("frame", master);
  const int columns = flow_.count() > 10 ? 2 : 1;
  const int rows = (flow_.count() + columns - 1) / columns;
  for (int position = 0; position < flow_.count(); ++position) {
    const auto chosen = flow_.answers().chosen(position);
    const auto& options = flow_.questions()[static_cast<std::size_t>(position)].options;
    const std::string answer =
        chosen ? review_text(options[static_cast<std::size_t>(*chosen)]) : "not answered";
    const auto button = tk_.create("button", list, "-text",
                                   "Question " + std::to_string(position + 1) + ": " + answer,
                                   "-font", kit_.style.small, "-anchor", "w", "-width", 34, "-pady",
                                   0, "-command", tk::list(go_to_command_.name(), position));
    if (!chosen) tk_.call(button, "configure", "-fg", ScreenStyle::kWarning);
    tk_.call("grid", button, "-row", position % rows, "-column", position / rows, "-padx", px(4),
             "-pady", px(1), "-sticky", "we");
  }
  tk_.call("pack", list, "-padx", px(10));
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
  if (const int left = flow_.unanswered(); left > 0) {
    const std::string message = "Submit with " + std::to_string(left) +
                                (left == 1 ? " question" : " questions") + " unanswered?";
    const std::string answer(tk_.call("tk_messageBox", "-parent", master, "-type", "yesno",
                                      "-default", "no", "-icon", "question", "-title",
                                      "Submit the exam?", "-message", message)
                                 .str());
    // The time may have run out while the dialog was up: the exam is over.
    if (answer != "yes" || !flow_.reviewing()) return;
  }
  flow_.submit();
  if (hooks_.moved) hooks_.moved(*this);
  display_question();
}
