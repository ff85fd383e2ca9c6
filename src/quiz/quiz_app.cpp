#include "quiz/quiz_app.h"

QuizApp::QuizApp(tk::Interp& tk, std::string master_window, std::span<const Question> questions,
                 int listing_fd, QuizHooks hooks)
    : master(std::move(master_window)),
      tk_(tk),
      hooks_(std::move(hooks)),
      flow_(questions, std::chrono::milliseconds(hooks_.quick_click_ms)),
      kit_{tk, master, DisplayScale::of(tk), {}},
      intro_(kit_, hooks_, fit_window_),
      question_(kit_, hooks_, flow_, scrolling_),
      review_(kit_, flow_, scrolling_),
      result_(kit_, hooks_, flow_, scrolling_, listing_fd, fit_window_, announce_) {
  start_quiz_command_ = tk::Command(tk_, [this](tk::Args) { start_quiz(); });
  prev_question_command_ = tk::Command(tk_, [this](tk::Args) { prev_question(); });
  next_question_command_ = tk::Command(tk_, [this](tk::Args) { next_question(); });
  check_answer_command_ = tk::Command(tk_, [this](tk::Args) { check_answer(); });
  if (hooks_.answer_keys) bind_answer_keys();
  if (hooks_.listener || hooks_.choice_is_answer) {
    option_chosen_command_ = tk::Command(tk_, [this](tk::Args) { option_picked(); });
  }
  if (hooks_.review_before_submit) {
    review_command_ = tk::Command(tk_, [this](tk::Args) {
      if (!flow_.too_soon()) display_review();
    });
    submit_command_ = tk::Command(tk_, [this](tk::Args) { submit(); });
    go_to_command_ = tk::Command(tk_, [this](tk::Args a) {
      go_to_question(std::stoi(std::string(tk::Obj(tk::word(a, 0)).str())));
    });
  }

  display_intro();
  fit_window_.schedule();
  if (hooks_.listener) announce_.schedule();
}

void QuizApp::display_question_scrolling() {
  clear_below_title();
  question_.display_scrolling(question_commands());
}

void QuizApp::display_intro() {
  tk_.call("wm", "title", master, window_title());
  flow_.reset();
  intro_.display(flow_.count(), start_quiz_command_.name());
}

void QuizApp::resume(std::span<const Question> questions,
                     const std::map<int, std::optional<int>>& answers, int on_show) {
  flow_.resume(questions, answers, on_show);
  clear_screen();
  display_title();
  display_question();
}

void QuizApp::take_questions(std::span<const Question> questions) {
  flow_.take_questions(questions);
}

void QuizApp::show_question_note(std::string line) {
  question_note_ = std::move(line);
  if (in_questions() && flow_.on_question()) display_question();
}

QuizApp::~QuizApp() {
  // The interpreter may outlive the app (tests build many apps in one), so
  // leave nothing behind that would call into it (the commands go with
  // their members, the screens' bindings and images with their views).
  if (hooks_.answer_keys) unbind_answer_keys();
}

void QuizApp::start_quiz() {
  if (admitting_) return;
  const auto typed = intro_.accepted_candidate_name();
  if (!typed) return;
  if (!hooks_.admit) return begin_exam(*typed);
  admitting_ = true;
  hooks_.admit(*typed, [this, typed = *typed](std::optional<std::string> refusal) {
    admitting_ = false;
    if (refusal) {
      intro_.show_start_refusal(*refusal);
    } else {
      begin_exam(typed);
    }
  });
}

void QuizApp::begin_exam(const std::string& typed) {
  // Over a sitting left unfinished, the new exam settles that one first.
  if (hooks_.resume_offer && hooks_.resume_offer->start_new) hooks_.resume_offer->start_new(typed);
  if (hooks_.started) hooks_.started(typed);
  flow_.start();
  clear_screen();
  display_title();
  display_question();
}

void QuizApp::clear_screen() {
  for (const auto& child : tk_.children(master)) tk_.call("destroy", child);
}

void QuizApp::display_title() {
  title_label = tk_.create("label", master, "-text", window_title(), "-font", kit_.style.title,
                           "-fg", ScreenStyle::kTitle, "-bg", ScreenStyle::kBackground);
  tk_.call("pack", *title_label, "-pady", tk::list(px(10), px(20)));
}

// Everything on the screen but the title label, if it is still there.
void QuizApp::clear_below_title() {
  for (const auto& child : tk_.children(master)) {
    const bool is_title =
        child == title_label && tk_.call("winfo", "class", child).str() == "Label";
    if (!is_title) tk_.call("destroy", child);
  }
}

// What a question or the review is built on: the title alone, and the time
// a click on the new screen is counted from.
void QuizApp::clear_for_next_screen() {
  clear_below_title();
  // The previous question's radio buttons are gone, and with them the only users of its variable.
  question_.leave();
  flow_.screen_shown();
}

void QuizApp::display_question() {
  clear_for_next_screen();

  if (!flow_.on_question()) {
    display_result();
    return;
  }
  display_time_left();

  question_.display(question_commands(), question_note_);
  fit_window_.schedule();
  if (hooks_.listener) announce_.schedule();
}

void QuizApp::prev_question() {
  if (flow_.too_soon()) return;
  if (flow_.previous()) {
    if (hooks_.moved) hooks_.moved(*this);
    display_question();
  } else if (hooks_.listener) {
    hooks_.listener->at_edge(true);
  }
}

void QuizApp::next_question() {
  if (flow_.too_soon()) return;
  if (flow_.next()) {
    if (hooks_.moved) hooks_.moved(*this);
    display_question();
  } else if (hooks_.listener && flow_.on_question()) {
    hooks_.listener->at_edge(false);
  }
}

void QuizApp::check_answer() {
  if (!flow_.on_question()) return;  // no question on screen
  if (flow_.too_soon()) return;
  if (hooks_.choice_is_answer) return confirm_choice();
  const std::optional<int> chosen = selected_option();
  // A repeated confirmation replaces the earlier one, in the score as in the
  // record, so the score always matches the answer sheet.
  flow_.confirm(chosen);
  if (hooks_.listener) hooks_.listener->confirmed();

  // Kept (by the desk's journal, say) before the next screen appears.
  if (hooks_.moved) hooks_.moved(*this);
  display_question();
  for (const auto& child : tk_.children(master)) tk_.call("destroy", child);
  display_question();
}

void QuizApp::time_up(std::optional<std::string> why) {
  if (!flow_.on_question()) return;  // already over
  if (why) result_.set_end_line(std::move(*why));
  if (!flow_.time_up()) return;
  display_question();
}

QuestionView::Commands QuizApp::question_commands() const {
  return {prev_question_command_.name(), next_question_command_.name(),
          check_answer_command_.name(), review_command_.name(), option_chosen_command_.name()};
}

void QuizApp::display_result() {
  clear_screen();
  // The final Confirm builds this screen twice; it is one attempt.
  if (flow_.finish()) {
    if (hooks_.finished) result_.set_note(hooks_.finished(*this));
  }
  result_.display(time_left_.has_value());
}

void QuizApp::show_result(std::span<const Question> keyed,
                          const std::map<int, std::optional<int>>& counted, Worked worked) {
  result_.take_worked(std::move(worked));
  flow_.take_counted(keyed, counted);
  hooks_.result_awaited = false;
  if (!flow_.finished()) return;
  result_.prompts_listed();
  display_result();
}
