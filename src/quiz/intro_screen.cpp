// The intro screen: the welcome, the exam's message, and what starts it
// (the name asked for, a sitting left unfinished offered).
#include "attempt/candidate_name.h"
#include "quiz/quiz_app.h"
#include "text/utf8.h"

namespace {

constexpr const char kIntroMessage[] =
    "The test will have 30 questions to be completed in 40 minutes.\n"
    " \n"
    "The system will score the exam and will generate a \n"
    "Provider Competency Examination Completion Certificate.\n"
    " \n"
    " \n"
    "Click 'Start Quiz' when you're ready!";

// The standard intro's message, its first sentence telling the bank's
// question count.
std::string intro_text(int question_count) {
  std::string text = kIntroMessage;
  const std::string count = "30 questions";
  text.replace(text.find(count), count.size(),
               std::to_string(question_count) + (question_count == 1 ? " question" : " questions"));
  return text;
}

}  // namespace

void QuizApp::display_intro() {
  tk_.call("wm", "title", master, window_title());
  flow_.reset();
  start_refusal_.reset();

  const std::string heading = hooks_.intro ? hooks_.intro->heading : kStandardWelcome;
  const auto intro_title = tk_.create("label", master, "-text", heading, "-font", style_.title,
                                      "-fg", ScreenStyle::kTitle, "-bg", ScreenStyle::kBackground,
                                      "-wraplength", wrap_length(750), "-justify", "center");
  tk_.call("pack", intro_title, "-pady", px(30));

  const std::string message = hooks_.intro ? hooks_.intro->message : intro_text(flow_.count());
  const auto intro_message = tk_.create("label", master, "-text", message, "-font", style_.body,
                                        "-bg", ScreenStyle::kBackground, "-justify", "center");
  // An organisation's own text wraps within the window; the standard one has its own breaks.
  if (hooks_.intro) tk_.call(intro_message, "configure", "-wraplength", wrap_length(650));
  tk_.call("pack", intro_message, "-pady", px(10));
  if (hooks_.listener) {
    intro_texts_ = {heading, message};
    if (hooks_.ask_candidate_name) intro_texts_.emplace_back("Type your name.");
    if (hooks_.ask_access_code) intro_texts_.emplace_back("Type the access code.");
    if (hooks_.resume_offer) intro_texts_.push_back(hooks_.resume_offer->line);
    if (hooks_.intro_note && !hooks_.resume_offer) intro_texts_.push_back(*hooks_.intro_note);
  }
  if (hooks_.ask_candidate_name) display_name_entry();
  if (hooks_.ask_access_code) display_access_code_entry();
  if (hooks_.resume_offer) {
    display_resume_offer();
  } else {
    if (hooks_.intro_note) {
      const auto note =
          tk_.create("label", master, "-text", *hooks_.intro_note, "-font", style_.small,
                     "-wraplength", wrap_length(650), "-justify", "center");
      tk_.call("pack", note, "-pady", tk::list(px(20), 0));
    }
    const std::string start_label =
        hooks_.intro ? hooks_.intro->start_label : "Start Quiz and Your Timer";
    const auto start_button = tk_.create(
        "button", master, "-text", start_label, "-font", style_.body, "-bg", ScreenStyle::kGoOn,
        "-fg", ScreenStyle::kOnGoOn, "-padx", px(ScreenStyle::kButtonPadX), "-pady",
        px(ScreenStyle::kButtonPadY), "-command", start_quiz_command_.name());
    tk_.call("pack", start_button, "-pady", px(30));
  }
  // Two rows of entries may take the intro past the window's start size:
  // laid out before the window is fitted to them.
  if (hooks_.ask_access_code) tk_.call("update", "idletasks");
}

// The sitting left unfinished: its line, then Resume (first in keyboard
// order) and Start a new exam.
void QuizApp::display_resume_offer() {
  resume_command_ = tk::Command(tk_, [this](tk::Args) { resume_offered(); });
  const auto line = tk_.create("label", master, "-text", hooks_.resume_offer->line, "-font",
                               style_.small, "-wraplength", wrap_length(650), "-justify", "center");
  tk_.call("pack", line, "-pady", tk::list(px(20), 0));
  const auto row = tk_.create("frame", master);
  const auto resume =
      tk_.create("button", row, "-text", "Resume", "-font", style_.body, "-bg", ScreenStyle::kGoOn,
                 "-fg", ScreenStyle::kOnGoOn, "-padx", px(ScreenStyle::kButtonPadX), "-pady",
                 px(ScreenStyle::kButtonPadY), "-command", resume_command_.name());
  const auto start_new =
      tk_.create("button", row, "-text", "Start a new exam", "-font", style_.body, "-padx",
                 px(ScreenStyle::kButtonPadX), "-pady", px(ScreenStyle::kButtonPadY), "-command",
                 start_quiz_command_.name());
  // Return on the focused Resume resumes, as Space does; break keeps the
  // window's own Return (the answer keys') from acting a second time.
  const std::string resume_script = std::string(tk::list(resume_command_.name()).str()) + "\nbreak";
  for (const char* key : {"<Return>", "<KP_Enter>"})
    tk_.call("bind", resume, tk_.literal(key), resume_script);
  tk_.call("pack", resume, "-side", "left", "-padx", px(10));
  tk_.call("pack", start_new, "-side", "left", "-padx", px(10));
  tk_.call("pack", row, "-pady", px(30));
  if (!name_entry_) tk_.call("focus", resume);
  // The row's size is known once its buttons are laid out: before the
  // window is fitted to the screen, not after.
  tk_.call("update", "idletasks");
}

// A row under the intro's message: a label, the entry, and the reason Start
// did not go on, if it did not.
void QuizApp::display_name_entry() {
  const auto row = tk_.create("frame", master);
  const auto label = tk_.create("label", row, "-text", "Your name:", "-font", style_.body);
  name_entry_ = tk_.create("entry", row, "-font", style_.body, "-width", 28);
  name_message_ =
      tk_.create("label", row, "-text", "", "-font", style_.small, "-fg", ScreenStyle::kWarning);
  tk_.call("pack", label, "-side", "left");
  tk_.call("pack", *name_entry_, "-side", "left", "-padx", px(10));
  tk_.call("pack", *name_message_, "-side", "left");
  tk_.call("pack", row);
  tk_.call("focus", *name_entry_);
}

// Under the name: the code the invigilator gives out.
void QuizApp::display_access_code_entry() {
  const auto row = tk_.create("frame", master);
  const auto label = tk_.create("label", row, "-text", "Access code:", "-font", style_.body);
  code_entry_ = tk_.create("entry", row, "-font", style_.body, "-width", 16);
  tk_.call("pack", label, "-side", "left");
  tk_.call("pack", *code_entry_, "-side", "left", "-padx", px(10));
  tk_.call("pack", row, "-pady", tk::list(px(10), 0));
  if (!name_entry_) tk_.call("focus", *code_entry_);
}

std::string QuizApp::access_code() const {
  if (!code_entry_) return {};
  return std::string(trim_blanks(tk_.call(*code_entry_, "get").str()));
}

// The name typed (empty when none is asked for), unless a name was asked
// for and none that can be kept was typed. It is kept as typed, but for
// the blanks around it.
std::optional<std::string> QuizApp::accepted_candidate_name() {
  std::string name;
  if (hooks_.ask_candidate_name && name_entry_) {
    name = std::string(trim_blanks(tk_.call(*name_entry_, "get").str()));
    if (const auto fault = candidate_name_fault(name)) {
      const std::string message =
          name.empty() ? "Please type your name to start." : "Your name " + *fault + ".";
      tk_.call(*name_message_, "configure", "-text", message);
      return std::nullopt;
    }
  }
  return name;
}

// Why the exam cannot begin: beside the name entry when there is one, else
// in a line of its own at the foot of the intro.
void QuizApp::show_start_refusal(const std::string& line) {
  if (name_message_) {
    tk_.call(*name_message_, "configure", "-text", line);
    return;
  }
  if (!start_refusal_) {
    start_refusal_ =
        tk_.create("label", master, "-font", style_.small, "-fg", ScreenStyle::kWarning,
                   "-wraplength", wrap_length(650), "-justify", "center");
    tk_.call("pack", *start_refusal_);
  }
  tk_.call(*start_refusal_, "configure", "-text", line);
}

// Resume, when the name typed (if the intro asks one) is the sitting's own:
// one candidate's sitting never goes on under another's hands.
void QuizApp::resume_offered() {
  if (hooks_.ask_candidate_name && name_entry_) {
    const std::string typed(trim_blanks(tk_.call(*name_entry_, "get").str()));
    if (typed != hooks_.resume_offer->candidate) {
      tk_.call(*name_message_, "configure", "-text",
               "This exam was begun by " + hooks_.resume_offer->candidate +
                   "; type that name to resume it.");
      return;
    }
  }
  hooks_.resume_offer->resume();
}
