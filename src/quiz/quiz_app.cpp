#include "quiz/quiz_app.h"

#include <algorithm>

#include "quiz/listing_output.h"
#include "quiz/result_text.h"

QuizApp::QuizApp(tk::Interp& tk, std::string master_window, std::span<const Question> questions,
                 int listing_fd, QuizHooks hooks)
    : master(std::move(master_window)),
      tk_(tk),
      hooks_(std::move(hooks)),
      flow_(questions, std::chrono::milliseconds(hooks_.quick_click_ms)),
      kit_{tk, master, DisplayScale::of(tk), {}},
      intro_(kit_, hooks_),
      result_(kit_, hooks_, flow_, scrolling_, listing_fd, fit_window_, announce_) {
  start_quiz_command_ = tk::Command(tk_, [this](tk::Args) { start_quiz(); });
  prev_question_command_ = tk::Command(tk_, [this](tk::Args) { prev_question(); });
  next_question_command_ = tk::Command(tk_, [this](tk::Args) { next_question(); });
  check_answer_command_ = tk::Command(tk_, [this](tk::Args) { check_answer(); });
  show_focused_command_ = tk::Command(tk_, [this](tk::Args a) { show_focused(a); });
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
  // their members).
  leave_scrolling_question();
  release_var();
  if (hooks_.answer_keys) unbind_answer_keys();
  delete_option_indicators();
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
  release_var();
  leave_scrolling_question();
  flow_.screen_shown();
}

void QuizApp::display_question() {
  clear_for_next_screen();

  if (!flow_.on_question()) {
    display_result();
    return;
  }
  display_time_left();

  // A fresh variable holding no option's text, so no option starts chosen:
  // "None", unless an option reads so.
  const auto& options = flow_.question().options;
  nothing_chosen_ = "None";
  while (std::ranges::find(options, nothing_chosen_) != options.end()) nothing_chosen_ += '?';
  var = tk_.new_name("quiz_var");
  tk_.set_var(*var, nothing_chosen_);
  if (const auto kept = flow_.answers().chosen(flow_.position()); kept && hooks_.choice_is_answer) {
    tk_.set_var(*var, options[static_cast<std::size_t>(*kept)]);
  }
  build_question(master, master);
  if (question_note_) {
    const auto note =
        tk_.create("label", master, "-text", *question_note_, "-font", kit_.style.small, "-fg",
                   ScreenStyle::kWarning, "-wraplength", wrap_length(650));
    tk_.call("pack", note, "-pady", px(5));
  }
  fit_window_.schedule();
  if (hooks_.listener) announce_.schedule();
}

// The question on show: its number, prompt and options in body, then
// Previous, Next and Confirm in buttons (both the main window, but for a
// question too tall for any window the screen allows).
void QuizApp::build_question(const std::string& body, const std::string& buttons) {
  const Question& question = flow_.question();

  const auto number =
      tk_.create("label", body, "-text", "Question " + std::to_string(flow_.position() + 1),
                 "-font", kit_.style.body, "-justify", "left", "-wraplength", wrap_length(650));
  tk_.call("pack", number, "-pady", tk::list(px(5), px(5)), "-anchor", "w");

  const auto prompt = tk_.create("label", body, "-text", question.prompt, "-font", kit_.style.body,
                                 "-justify", "left", "-wraplength", wrap_length(655));
  tk_.call("pack", prompt, "-pady", tk::list(px(5), px(20)), "-padx", tk::list(px(25), px(10)),
           "-anchor", "w");

  option_buttons_.clear();
  for (std::size_t k = 0; k < question.options.size(); ++k) {
    const std::string& option = question.options[k];
    const std::string shown = hooks_.number_options && k < 10
                                  ? " " + std::to_string((k + 1) % 10) + ".  " + option
                                  : option;
    const auto radio =
        tk_.create("radiobutton", body, "-text", shown, "-font", kit_.style.small, "-variable",
                   *var, "-value", option, "-wraplength", wrap_length(650), "-justify", "left");
    tk_.call("pack", radio, "-anchor", "w", "-padx", px(ScreenStyle::kMargin));
    if (hooks_.number_options) {
      tk_.call("pack", "configure", radio, "-fill", "x");
      tk_.call(radio, "configure", "-anchor", "w");
      use_option_indicators(radio);
    }
    if (!option_chosen_command_.empty()) {
      tk_.call(radio, "configure", "-command", option_chosen_command_.name());
    }
    if (hooks_.answer_keys) option_buttons_.push_back(radio);
  }

  const auto previous = tk_.create("button", buttons, "-text", "Previous", "-font", kit_.style.body,
                                   "-command", prev_question_command_.name());
  tk_.call("pack", previous, "-side", "left", "-padx", px(ScreenStyle::kMargin));

  const auto next = tk_.create("button", buttons, "-text", "Next", "-font", kit_.style.body,
                               "-command", next_question_command_.name());
  tk_.call("pack", next, "-side", "right", "-padx", px(ScreenStyle::kMargin));

  if (hooks_.review_before_submit) {
    const auto review = tk_.create("button", buttons, "-text", "Review", "-font", kit_.style.body,
                                   "-command", review_command_.name());
    tk_.call("pack", review, "-side", "right");
  }

  const auto confirm_button = tk_.create("button", buttons, "-text", "Confirm", "-font",
                                         kit_.style.body, "-command", check_answer_command_.name());
  tk_.call("pack", confirm_button, "-pady", px(10));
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

void QuizApp::time_up() {
  if (!flow_.time_up()) return;  // already over
  display_question();
}

void QuizApp::release_var() {
  if (var) {
    tk_.unset_var(*var);
    var.reset();
  }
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
