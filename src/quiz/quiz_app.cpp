#include "quiz/quiz_app.h"

#include <algorithm>

#include "exam/candidate_name.h"
#include "questions/bank_source.h"
#include "quiz/listing_output.h"
#include "quiz/result_text.h"

namespace {

constexpr const char kIntroMessage[] =
    "The test will have 30 questions to be completed in 40 minutes.\n"
    " \n"
    "The system will score the exam and will generate a \n"
    "Provider Competency Examination Completion Certificate.\n"
    " \n"
    " \n"
    "Click 'Start Quiz' when you're ready!";

// The intro's message, its first sentence telling the bank's question count
// and the time limit.
std::string intro_text(int question_count, std::optional<int> minutes) {
  std::string text = kIntroMessage;
  const std::string count = "30 questions";
  text.replace(text.find(count), count.size(),
               std::to_string(question_count) + (question_count == 1 ? " question" : " questions"));
  if (minutes) {
    const std::string sentence = "40 minutes.";
    text.replace(text.find(sentence), sentence.size(),
                 std::to_string(*minutes) + (*minutes == 1 ? " minute." : " minutes."));
  }
  return text;
}

}  // namespace

QuizApp::QuizApp(tk::Interp& tk, std::string master_window, std::span<const Question> questions,
                 int listing_fd, QuizHooks hooks)
    : master(std::move(master_window)),
      tk_(tk),
      questions_(questions),
      listing_out_(listing_fd),
      answers_(questions),
      hooks_(std::move(hooks)),
      scale_(DisplayScale::of(tk)) {
  start_quiz_command_ = tk_.create_command([this](tk::Args) { start_quiz(); });
  prev_question_command_ = tk_.create_command([this](tk::Args) { prev_question(); });
  next_question_command_ = tk_.create_command([this](tk::Args) { next_question(); });
  check_answer_command_ = tk_.create_command([this](tk::Args) { check_answer(); });
  scroll_region_command_ = tk_.create_command([this](tk::Args a) { update_scroll_region(a); });
  scroll_sheet_command_ = tk_.create_command([this](tk::Args a) { scroll_sheet(a); });
  show_focused_command_ = tk_.create_command([this](tk::Args a) { show_focused(a); });
  if (hooks_.answer_keys) bind_answer_keys();
  if (hooks_.listener) {
    option_chosen_command_ = tk_.create_command([this](tk::Args) {
      hooks_.listener->option_chosen(questions_[static_cast<std::size_t>(current_question_index)],
                                     selected_option());
    });
  }

  tk_.call("wm", "title", master, "Multiple Choice Quiz");
  current_question_index = 0;
  answers_.clear();

  const auto intro_title =
      tk_.create("label", master, "-text", "Welcome to Veradune!", "-font", arial_20_bold_, "-fg",
                 "navy", "-bg", "white", "-wraplength", px(750), "-justify", "center");
  tk_.call("pack", intro_title, "-pady", px(30));

  const std::string message = intro_text(question_count(), hooks_.time_limit_minutes);
  const auto intro_message = tk_.create("label", master, "-text", message, "-font", arial_14_,
                                        "-bg", "white", "-justify", "center");
  tk_.call("pack", intro_message, "-pady", px(10));
  if (hooks_.listener) {
    intro_texts_ = {"Welcome to Veradune!", message};
    if (hooks_.ask_candidate_name) intro_texts_.emplace_back("Type your name.");
    if (hooks_.resume_offer) intro_texts_.push_back(hooks_.resume_offer->line);
    if (hooks_.intro_note && !hooks_.resume_offer) intro_texts_.push_back(*hooks_.intro_note);
  }
  if (hooks_.ask_candidate_name) display_name_entry();
  if (hooks_.resume_offer) {
    display_resume_offer();
  } else {
    if (hooks_.intro_note) {
      const auto note = tk_.create("label", master, "-text", *hooks_.intro_note, "-font", arial_12_,
                                   "-wraplength", px(650), "-justify", "center");
      tk_.call("pack", note, "-pady", tk::list(px(20), 0));
    }
    const auto start_button =
        tk_.create("button", master, "-text", "Start Quiz and Your Timer", "-font", arial_14_,
                   "-bg", "#007ACC", "-fg", "white", "-padx", px(10), "-pady", px(5), "-command",
                   start_quiz_command_);
    tk_.call("pack", start_button, "-pady", px(30));
  }
  fit_window_.schedule();
  if (hooks_.listener) announce_.schedule();
}

// The sitting left unfinished: its line, then Resume (first in keyboard
// order) and Start a new exam.
void QuizApp::display_resume_offer() {
  resume_command_ = tk_.create_command([this](tk::Args) { hooks_.resume_offer->resume(); });
  const auto line = tk_.create("label", master, "-text", hooks_.resume_offer->line, "-font",
                               arial_12_, "-wraplength", px(650), "-justify", "center");
  tk_.call("pack", line, "-pady", tk::list(px(20), 0));
  const auto row = tk_.create("frame", master);
  const auto resume =
      tk_.create("button", row, "-text", "Resume", "-font", arial_14_, "-bg", "#007ACC", "-fg",
                 "white", "-padx", px(10), "-pady", px(5), "-command", resume_command_);
  const auto start_new =
      tk_.create("button", row, "-text", "Start a new exam", "-font", arial_14_, "-padx", px(10),
                 "-pady", px(5), "-command", start_quiz_command_);
  tk_.call("pack", resume, "-side", "left", "-padx", px(10));
  tk_.call("pack", start_new, "-side", "left", "-padx", px(10));
  tk_.call("pack", row, "-pady", px(30));
  if (!name_entry_) tk_.call("focus", resume);
  // The row's size is known once its buttons are laid out: before the
  // window is fitted to the screen, not after.
  tk_.call("update", "idletasks");
}

void QuizApp::resume(std::span<const Question> questions,
                     const std::map<int, std::optional<int>>& answers, int on_show) {
  questions_ = questions;
  answers_ = Answers(questions_);
  for (const auto& [position, chosen] : answers) {
    if (position >= 0 && position < question_count()) answers_.confirm(position, chosen);
  }
  current_question_index = std::clamp(on_show, 0, question_count());
  started_ = true;
  clear_screen();
  display_title();
  display_question();
}

void QuizApp::show_question_note(std::string line) {
  question_note_ = std::move(line);
  if (in_questions() && current_question_index < question_count()) display_question();
}

QuizApp::~QuizApp() {
  // The interpreter may outlive the app (tests build many apps in one), so
  // leave nothing behind that would call into it.
  leave_scrolling_question();
  if (wheel_bound_) unbind_sheet_wheel();
  release_var();
  for (const auto* command :
       {&start_quiz_command_, &prev_question_command_, &next_question_command_,
        &check_answer_command_, &scroll_region_command_, &scroll_sheet_command_,
        &show_focused_command_}) {
    tk_.delete_command(*command);
  }
  if (!resume_command_.empty()) tk_.delete_command(resume_command_);
  if (hooks_.answer_keys) unbind_answer_keys();
  if (!option_chosen_command_.empty()) tk_.delete_command(option_chosen_command_);
}

void QuizApp::start_quiz() {
  if (!accept_candidate_name()) return;
  started_ = true;
  clear_screen();
  display_title();
  display_question();
}

// A row under the intro's message: a label, the entry, and the reason Start
// did not go on, if it did not.
void QuizApp::display_name_entry() {
  const auto row = tk_.create("frame", master);
  const auto label = tk_.create("label", row, "-text", "Your name:", "-font", arial_14_);
  name_entry_ = tk_.create("entry", row, "-font", arial_14_, "-width", 28);
  name_message_ = tk_.create("label", row, "-text", "", "-font", arial_12_, "-fg", "#B00000");
  tk_.call("pack", label, "-side", "left");
  tk_.call("pack", *name_entry_, "-side", "left", "-padx", px(10));
  tk_.call("pack", *name_message_, "-side", "left");
  tk_.call("pack", row);
  tk_.call("focus", *name_entry_);
}

// Start goes on unless a name was asked for and none that can be kept was
// typed. The name is kept as typed, but for the blanks around it.
bool QuizApp::accept_candidate_name() {
  std::string name;
  if (hooks_.ask_candidate_name && name_entry_) {
    name = std::string(trim_blanks(tk_.call(*name_entry_, "get").str()));
    if (const auto fault = candidate_name_fault(name)) {
      const std::string message =
          name.empty() ? "Please type your name to start." : "Your name " + *fault + ".";
      tk_.call(*name_message_, "configure", "-text", message);
      return false;
    }
  }
  // Over a sitting left unfinished, the new exam settles that one first.
  if (hooks_.resume_offer && hooks_.resume_offer->start_new) hooks_.resume_offer->start_new();
  if (hooks_.started) hooks_.started(name);
  return true;
}

void QuizApp::clear_screen() {
  for (const auto& child : tk_.children(master)) tk_.call("destroy", child);
}

void QuizApp::display_title() {
  title_label = tk_.create("label", master, "-text", "Multiple Choice Quiz", "-font",
                           arial_20_bold_, "-fg", "navy", "-bg", "white");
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

void QuizApp::display_question() {
  clear_below_title();
  // The previous question's radio buttons are gone, and with them the only users of its variable.
  release_var();
  leave_scrolling_question();

  if (current_question_index >= question_count()) {
    display_result();
    return;
  }

  // A fresh variable holding no option's text, so no option starts chosen:
  // "None", unless an option reads so.
  const auto& options = questions_[static_cast<std::size_t>(current_question_index)].options;
  nothing_chosen_ = "None";
  while (std::ranges::find(options, nothing_chosen_) != options.end()) nothing_chosen_ += '?';
  var = tk_.new_name("quiz_var");
  tk_.set_var(*var, nothing_chosen_);
  build_question(master, master);
  if (question_note_) {
    const auto note = tk_.create("label", master, "-text", *question_note_, "-font", arial_12_,
                                 "-fg", "#B00000", "-wraplength", px(650));
    tk_.call("pack", note, "-pady", px(5));
  }
  fit_window_.schedule();
  if (hooks_.listener) announce_.schedule();
}

// The question on show: its number, prompt and options in body, then
// Previous, Next and Confirm in buttons (both the main window, but for a
// question too tall for any window the screen allows).
void QuizApp::build_question(const std::string& body, const std::string& buttons) {
  const Question& question = questions_[static_cast<std::size_t>(current_question_index)];

  const auto number =
      tk_.create("label", body, "-text", "Question " + std::to_string(current_question_index + 1),
                 "-font", arial_14_, "-justify", "left", "-wraplength", px(650));
  tk_.call("pack", number, "-pady", tk::list(px(5), px(5)), "-anchor", "w");

  const auto prompt = tk_.create("label", body, "-text", question.prompt, "-font", arial_14_,
                                 "-justify", "left", "-wraplength", px(655));
  tk_.call("pack", prompt, "-pady", tk::list(px(5), px(20)), "-padx", tk::list(px(25), px(10)),
           "-anchor", "w");

  option_buttons_.clear();
  for (const auto& option : question.options) {
    const auto radio =
        tk_.create("radiobutton", body, "-text", option, "-font", arial_12_, "-variable", *var,
                   "-value", option, "-wraplength", px(650), "-justify", "left");
    tk_.call("pack", radio, "-anchor", "w", "-padx", px(20));
    if (hooks_.listener) tk_.call(radio, "configure", "-command", option_chosen_command_);
    if (hooks_.answer_keys) option_buttons_.push_back(radio);
  }

  const auto previous = tk_.create("button", buttons, "-text", "Previous", "-font", arial_14_,
                                   "-command", prev_question_command_);
  tk_.call("pack", previous, "-side", "left", "-padx", px(20));

  const auto next = tk_.create("button", buttons, "-text", "Next", "-font", arial_14_, "-command",
                               next_question_command_);
  tk_.call("pack", next, "-side", "right", "-padx", px(20));

  const auto confirm_button = tk_.create("button", buttons, "-text", "Confirm", "-font", arial_14_,
                                         "-command", check_answer_command_);
  tk_.call("pack", confirm_button, "-pady", px(10));
}

void QuizApp::prev_question() {
  if (current_question_index > 0) {
    --current_question_index;
    if (hooks_.moved) hooks_.moved(*this);
    display_question();
  } else if (hooks_.listener) {
    hooks_.listener->at_edge(true);
  }
}

void QuizApp::next_question() {
  if (current_question_index < question_count() - 1) {
    ++current_question_index;
    if (hooks_.moved) hooks_.moved(*this);
    display_question();
  } else if (hooks_.listener && current_question_index < question_count()) {
    hooks_.listener->at_edge(false);
  }
}

void QuizApp::check_answer() {
  if (current_question_index >= question_count()) return;  // no question on screen
  const std::optional<int> chosen = selected_option();
  // A repeated confirmation replaces the earlier one, in the score as in the
  // record, so the score always matches the answer sheet.
  answers_.confirm(current_question_index, chosen);
  if (hooks_.listener) hooks_.listener->confirmed();

  ++current_question_index;
  // Kept (by the desk's journal, say) before the next screen appears.
  if (hooks_.moved) hooks_.moved(*this);
  display_question();
  for (const auto& child : tk_.children(master)) tk_.call("destroy", child);
  display_question();
}

void QuizApp::time_up() {
  if (current_question_index >= question_count()) return;  // already over
  current_question_index = question_count();
  display_question();
}

void QuizApp::release_var() {
  if (var) {
    tk_.unset_var(*var);
    var.reset();
  }
}
