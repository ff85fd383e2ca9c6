// The intro screen: the welcome, the exam's message, and what starts it
// (the name asked for, a sitting left unfinished offered).
#include "quiz/intro_view.h"

#include "attempt/candidate_name.h"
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

void IntroView::display(int question_count, const std::string& start_command) {
  const std::string heading = hooks_.intro ? hooks_.intro->heading : kStandardWelcome;
  const auto intro_title = kit_.tk.create(
      "label", kit_.master, "-text", heading, "-font", kit_.style.title, "-fg", ScreenStyle::kTitle,
      "-bg", ScreenStyle::kBackground, "-wraplength", kit_.wrap_length(750), "-justify", "center");
  kit_.tk.call("pack", intro_title, "-pady", kit_.px(30));

  const std::string message = hooks_.intro ? hooks_.intro->message : intro_text(question_count);
  const auto intro_message =
      kit_.tk.create("label", kit_.master, "-text", message, "-font", kit_.style.body, "-bg",
                     ScreenStyle::kBackground, "-justify", "center");
  // An organisation's own text wraps within the window; the standard one has its own breaks.
  if (hooks_.intro) kit_.tk.call(intro_message, "configure", "-wraplength", kit_.wrap_length(650));
  kit_.tk.call("pack", intro_message, "-pady", kit_.px(10));
  if (hooks_.listener) {
    texts_ = {heading, message};
    if (hooks_.ask_candidate_name) {
      texts_.emplace_back(hooks_.ask_ticket ? "Type your ticket." : "Type your name.");
    }
    if (hooks_.ask_access_code) texts_.emplace_back("Type the access code.");
    if (hooks_.resume_offer) texts_.push_back(hooks_.resume_offer->line);
    if (hooks_.intro_note && !hooks_.resume_offer) texts_.push_back(*hooks_.intro_note);
  }
  if (hooks_.ask_candidate_name) display_name_entry();
  if (hooks_.ask_access_code) display_access_code_entry();
  if (hooks_.resume_offer) {
    display_resume_offer(start_command);
  } else {
    if (hooks_.intro_note) {
      const auto note = kit_.tk.create("label", kit_.master, "-text", *hooks_.intro_note, "-font",
                                       kit_.style.small, "-wraplength", kit_.wrap_length(650),
                                       "-justify", "center");
      kit_.tk.call("pack", note, "-pady", tk::list(kit_.px(20), 0));
    }
    const std::string start_label =
        hooks_.intro ? hooks_.intro->start_label : "Start Quiz and Your Timer";
    const auto start_button = kit_.tk.create(
        "button", kit_.master, "-text", start_label, "-font", kit_.style.body, "-bg",
        ScreenStyle::kGoOn, "-fg", ScreenStyle::kOnGoOn, "-padx", kit_.px(ScreenStyle::kButtonPadX),
        "-pady", kit_.px(ScreenStyle::kButtonPadY), "-command", start_command);
    kit_.tk.call("pack", start_button, "-pady", kit_.px(30));
  }
  // A row of entries is laid out in an idle turn of its own, which may take
  // the intro past the window's start size: laid out before the window is
  // fitted to it.
  if (hooks_.ask_access_code || hooks_.ask_candidate_name) kit_.tk.call("update", "idletasks");
}

// The sitting left unfinished: its line, then Resume (first in keyboard
// order) and Start a new exam.
void IntroView::display_resume_offer(const std::string& start_command) {
  resume_command_ = tk::Command(kit_.tk, [this](tk::Args) { resume_offered(); });
  const auto line =
      kit_.tk.create("label", kit_.master, "-text", hooks_.resume_offer->line, "-font",
                     kit_.style.small, "-wraplength", kit_.wrap_length(650), "-justify", "center");
  kit_.tk.call("pack", line, "-pady", tk::list(kit_.px(20), 0));
  const auto row = kit_.tk.create("frame", kit_.master);
  const auto resume = kit_.tk.create(
      "button", row, "-text", "Resume", "-font", kit_.style.body, "-bg", ScreenStyle::kGoOn, "-fg",
      ScreenStyle::kOnGoOn, "-padx", kit_.px(ScreenStyle::kButtonPadX), "-pady",
      kit_.px(ScreenStyle::kButtonPadY), "-command", resume_command_.name());
  const auto start_new =
      kit_.tk.create("button", row, "-text", "Start a new exam", "-font", kit_.style.body, "-padx",
                     kit_.px(ScreenStyle::kButtonPadX), "-pady", kit_.px(ScreenStyle::kButtonPadY),
                     "-command", start_command);
  // Return on the focused Resume resumes, as Space does; break keeps the
  // window's own Return (the answer keys') from acting a second time.
  const std::string resume_script = std::string(tk::list(resume_command_.name()).str()) + "\nbreak";
  for (const char* key : {"<Return>", "<KP_Enter>"})
    kit_.tk.call("bind", resume, kit_.tk.literal(key), resume_script);
  kit_.tk.call("pack", resume, "-side", "left", "-padx", kit_.px(10));
  kit_.tk.call("pack", start_new, "-side", "left", "-padx", kit_.px(10));
  kit_.tk.call("pack", row, "-pady", kit_.px(30));
  if (!name_entry_) kit_.tk.call("focus", resume);
  // The row's size is known once its buttons are laid out: before the
  // window is fitted to the screen, not after.
  kit_.tk.call("update", "idletasks");
}

// A row under the intro's message: a label, the entry, and the reason Start
// did not go on, if it did not.
void IntroView::display_name_entry() {
  const auto row = kit_.tk.create("frame", kit_.master);
  const std::string asked = hooks_.ask_ticket ? "Your ticket:" : "Your name:";
  const auto label = kit_.tk.create("label", row, "-text", asked, "-font", kit_.style.body);
  name_entry_ = kit_.tk.create("entry", row, "-font", kit_.style.body, "-width", 28);
  // Under the entries, wrapped: beside the name a long line was cut at
  // both ends, and moved the entry whenever it changed.
  name_message_ = kit_.tk.create("label", kit_.master, "-text", "", "-font", kit_.style.small,
                                 "-fg", ScreenStyle::kWarning, "-wraplength", kit_.wrap_length(650),
                                 "-justify", "center");
  kit_.tk.call("pack", label, "-side", "left");
  kit_.tk.call("pack", *name_entry_, "-side", "left", "-padx", kit_.px(10));
  kit_.tk.call("pack", row);
  last_entry_row_ = row;
  kit_.tk.call("focus", *name_entry_);
}

// Under the name: the code the invigilator gives out.
void IntroView::display_access_code_entry() {
  const auto row = kit_.tk.create("frame", kit_.master);
  const auto label =
      kit_.tk.create("label", row, "-text", "Access code:", "-font", kit_.style.body);
  code_entry_ = kit_.tk.create("entry", row, "-font", kit_.style.body, "-width", 16);
  kit_.tk.call("pack", label, "-side", "left");
  kit_.tk.call("pack", *code_entry_, "-side", "left", "-padx", kit_.px(10));
  kit_.tk.call("pack", row, "-pady", tk::list(kit_.px(10), 0));
  last_entry_row_ = row;
  if (!name_entry_) kit_.tk.call("focus", *code_entry_);
}

std::string IntroView::access_code() const {
  if (!code_entry_) return {};
  return std::string(trim_blanks(kit_.tk.call(*code_entry_, "get").str()));
}

// The name typed (empty when none is asked for), unless a name was asked
// for and none that can be kept was typed. It is kept as typed, but for
// the blanks around it and runs of spaces within.
std::optional<std::string> IntroView::accepted_candidate_name() {
  std::string name;
  if (hooks_.ask_ticket && name_entry_) {
    // The server alone can tell a ticket: it is sent as typed.
    name = std::string(trim_blanks(kit_.tk.call(*name_entry_, "get").str()));
    if (name.empty()) {
      say_under_entries("Please type your ticket to start.");
      return std::nullopt;
    }
  } else if (hooks_.ask_candidate_name && name_entry_) {
    name = tidied_name(kit_.tk.call(*name_entry_, "get").str());
    if (const auto fault = person_name_fault(name)) {
      const std::string message =
          name.empty() ? "Please type your name to start." : "Your name " + *fault + ".";
      say_under_entries(message);
      return std::nullopt;
    }
  }
  return name;
}

void IntroView::say_under_entries(const std::string& line) {
  kit_.tk.call(*name_message_, "configure", "-text", line);
  if (kit_.tk.call("winfo", "manager", *name_message_).str().empty()) {
    kit_.tk.call("pack", *name_message_, "-after", last_entry_row_, "-pady",
                 tk::list(kit_.px(5), 0));
  }
  refit_.schedule();
}

// Why the exam cannot begin: under the entries when there are some, else
// in a line of its own at the foot of the intro.
void IntroView::show_start_refusal(const std::string& line) {
  if (name_message_) return say_under_entries(line);
  if (!start_refusal_) {
    start_refusal_ = kit_.tk.create("label", kit_.master, "-font", kit_.style.small, "-fg",
                                    ScreenStyle::kWarning, "-wraplength", kit_.wrap_length(650),
                                    "-justify", "center");
    kit_.tk.call("pack", *start_refusal_);
  }
  kit_.tk.call(*start_refusal_, "configure", "-text", line);
}

// Resume, when the name typed (if the intro asks one) is the sitting's own:
// one candidate's sitting never goes on under another's hands.
void IntroView::resume_offered() {
  if (hooks_.ask_candidate_name && name_entry_) {
    const std::string typed = tidied_name(kit_.tk.call(*name_entry_, "get").str());
    if (typed != hooks_.resume_offer->candidate) {
      say_under_entries("This exam was begun by " + hooks_.resume_offer->candidate +
                        "; type that name to resume it.");
      return;
    }
  }
  hooks_.resume_offer->resume();
}
